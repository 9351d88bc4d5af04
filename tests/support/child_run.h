// Runs this test program again as a child that plays one scene, for tests of
// how the program ends (its main() reads the scene from BIGCALC_TEST_CHILD).
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace bigcalc::expected {

// How the child ended and what it printed.
struct TChildRun {
    bool finished = false;  // within the time given
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray out;
};

inline constexpr char kChildSceneVariable[] = "BIGCALC_TEST_CHILD";

// Starts the test program with the scene and waits up to timeoutMs for it.
// Ending at once leaves the live window's memory to the system; under
// AddressSanitizer that is no leak to report, so leak checks are off there.
inline TChildRun RunChildScene(const QString& scene, int timeoutMs = 60000) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildSceneVariable, scene);
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", asan.isEmpty() ? "detect_leaks=0" : asan + ":detect_leaks=0");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    TChildRun run;
    run.finished = child.waitForFinished(timeoutMs);
    run.out = child.readAllStandardOutput();
    run.status = child.exitStatus();
    run.code = child.exitCode();
    return run;
}

}  // namespace bigcalc::expected

// "Время выполнения" as the window runs it, for every operation (in the order
// in which the command tests the radio buttons) on the window's stored
// numbers: prints a markdown table of the time field and the time per
// operation. Usage: bench_timing [repetitions] (default 1000000).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands.h"

int main(int argc, char** argv) {
    const std::string repetitions = argc > 1 ? argv[1] : "1000000";
    std::printf("| operation | repetitions | time shown | per operation |\n|---|---|---|---|\n");
    for (obolochka::TOperation op : obolochka::kTimingOrder) {
        obolochka::TCommandTexts t;
        t.a =
            "99965432109876543210987654321098765432109876543210987654321098765432109876543210987654"
            "3210";
        t.b = "1234567890123456789012345678901234567890123456789012345678901234567890";
        t.c =
            "99887733229988773322998877332299887733229988773322998877332299887733229988773322998877"
            "3322";
        t.repetitions = repetitions;
        obolochka::TTimingRun run = obolochka::PrepareTiming(t, op);
        obolochka::RunRepetitions(run, rtl::Now);
        obolochka::FinishTiming(run, t);
        const double ns = (run.t1 - run.t0) * 86400e9 / static_cast<double>(run.repetitions);
        std::printf("| %s | %s | %s | %.1f ns |\n", obolochka::OperationRow(op).caption,
                    repetitions.c_str(), t.time.c_str(), ns);
        std::fflush(stdout);
    }
    return EXIT_SUCCESS;
}

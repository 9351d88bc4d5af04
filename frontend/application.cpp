#include "application.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QIcon>
#include <QLibraryInfo>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QTranslator>
#include <QWidget>

#include <memory>

// The icon lives in this static library's resources, which the linker keeps
// only when something refers to them.
static void InitResources() { Q_INIT_RESOURCE(obolochka); }

namespace obolochka {

namespace {

// Fusion, whose metrics are the same on every desktop (the layout's geometry
// is fixed in pixels), with what the layout was made for: radio indicators of
// 13 pixels with 4 to their captions, group boxes in the classic etched frame
// with the title set into its top line (it paints nothing over the colour
// below), and the program's pause before a hint shows.
class TProgramStyle : public QProxyStyle {
public:
    TProgramStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
          classic_(QStyleFactory::create(QStringLiteral("Windows"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return kHintPause;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight: return 13;
            case PM_RadioButtonLabelSpacing: return 4;
            default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control == CC_GroupBox)
            classic_->drawComplexControl(control, option, painter, widget);
        else
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (control == CC_GroupBox) return classic_->subControlRect(control, option, part, widget);
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_GroupBox) return classic_->sizeFromContents(type, option, size, widget);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

private:
    std::unique_ptr<QStyle> classic_;
};

// Answers every tooltip request of the program: the text HintOf gives, shown
// for kHintHidePause.
class THintFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString hint = HintOf(widget);
        if (hint.isEmpty()) {
            QToolTip::hideText();
        } else {
            const auto* help = static_cast<QHelpEvent*>(event);
            QToolTip::showText(help->globalPos(), hint, widget, QRect(), kHintHidePause);
        }
        return true;
    }
};

}  // namespace

bool LoadQtTranslations() {
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

QString TitleFromFileName(const QString& path) {
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString ApplicationTitle() { return TitleFromFileName(QCoreApplication::applicationFilePath()); }

QString HintOf(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->isWindow()) break;  // the window shows no hint of its own
        if (!w->toolTip().isEmpty()) return w->toolTip();
    }
    return {};
}

void SetUpApplication() {
    // The filter is a child of the application object: it lives as long as the
    // set-up it stands for.
    static QPointer<THintFilter> installed;
    if (installed) return;
    installed = new THintFilter(qApp);
    qApp->installEventFilter(installed);

    InitResources();
    // The 32 x 32 picture and its renderings at two, four and eight times the
    // size, each pixel a square of pixels, so that a scaled desktop gets a
    // sharp icon rather than a blurred enlargement.
    QIcon icon(QStringLiteral(":/bigcalc.png"));
    for (const char* larger : {":/bigcalc-64.png", ":/bigcalc-128.png", ":/bigcalc-256.png"})
        icon.addFile(QString::fromLatin1(larger));
    QApplication::setWindowIcon(icon);
    // The desktop entry the program is installed with, for the task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("bigcalc"));

    QApplication::setStyle(new TProgramStyle);
    LoadQtTranslations();
}

}  // namespace obolochka

#ifdef QUORVEL_AT_SPI
#include "AccessibleEvents.h"
#endif
#include "Application.h"
#include "DruvenikQuorvelMain.h"
#include "DruvenikQuorvelSetting.h"
#include "IconPictures.h"
#include "RunContext.h"
#include "SessionEnd.h"
#include "WindowRun.h"

#include <QByteArray>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>

namespace {

// The application icon in all its sizes, each unpacked when it is asked for and not kept: the window
// system keeps its own copy, and the largest picture alone would hold 512 KiB for the whole run. The
// pictures are compiled in as pixels (IconPictures.h): nothing is decoded, and the toolkit is never
// asked to find a reader for an image file, which would have it look through every image format plugin.
class ProgramIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::max(size.width(), size.height());
        const auto fit = std::find_if(kIconPictures.begin(), kIconPictures.end(),
                                      [side](const IconPicture& picture) { return picture.side >= side; });
        const IconPicture& chosen = fit == kIconPictures.end() ? kIconPictures.back() : *fit;
        const QByteArray pixels = qUncompress(chosen.packed, static_cast<qsizetype>(chosen.packedSize));
        if (pixels.size() < qsizetype{chosen.bytesPerLine} * chosen.side)
            return {};
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), chosen.side, chosen.side,
                           chosen.bytesPerLine, static_cast<QImage::Format>(chosen.format));
        const QPixmap picture = QPixmap::fromImage(image);
        return picture.size() == size ? picture
                                      : picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const IconPicture& picture : kIconPictures)
            sizes.append(QSize(picture.side, picture.side));
        return sizes;
    }
    QIconEngine* clone() const override { return new ProgramIconEngine; }
    QString key() const override { return QStringLiteral("ProgramIconEngine"); }
};

// Start-up leaves freed heap behind (the icon's decoding above all); give its pages back.
void ReleaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Window positions only hold where the program may place its own windows: under a Wayland session,
// prefer the X11 platform through XWayland when it is there.
void PreferX11UnderWayland() {
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
#endif
}

} // namespace

int main(int /*argc*/, char** argv) {
    CatchStopSignals();
    // What the run needs besides its windows, made before any of them: the user's regional settings
    // are read once, here, for the whole run.
    quorvel::RunContext run{.formatSettings = quorvel::LoadRegionalSettings(),
                            .errors = quorvel::ErrorReporting(&TApplication::ErrorBox)};
    PreferX11UnderWayland();

    // The program has no command-line options, and the toolkit is given none of its own (-geometry,
    // -style, -platform ...): only the program's name. The environment still chooses the display.
    static char name[] = "quorvel";
    char* arguments[] = {argv[0] ? argv[0] : name, nullptr};
    int argumentCount = 1;
    TApplication application(argumentCount, arguments, run);
    // Docks and task switchers find the menu entry, its name and icon, by the desktop entry's id.
    TApplication::setDesktopFileName(QStringLiteral(QUORVEL_APP_ID));
    WatchSessionEnd(application);
#ifdef QUORVEL_AT_SPI
    SendAccessibleTextChanges();
#endif

    // What the run of the two windows does, beside the run: made before them, ended after them.
    quorvel::WindowRun windows(run);
    CreateForm(Form1, windows);
    std::unique_ptr<TForm1> mainForm(Form1);
    CreateForm(Form2, windows);
    std::unique_ptr<TForm2> settingForm(Form2);

    Form1->show();
    Form1->raise();
    // The icon's largest picture takes a while to unpack: the window comes first.
    QTimer::singleShot(0, &application, [] {
        TApplication::setWindowIcon(QIcon(new ProgramIconEngine));
        ReleaseFreedMemory();
    });
    RunEventLoop();
    return 0;
}

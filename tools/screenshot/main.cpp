// screenshot <window-name> <out.png>: renders a registered window offscreen
// to a PNG, with a plain caption strip above it showing the window title.
// screenshot --list prints the registered names. With QT_SCALE_FACTOR=2 the
// window is rendered at 192 dpi.
#include "tools/screenshot/WindowRegistry.h"

#include "framework/widgets/Application.h"
#include "framework/widgets/DesignFont.h"

#include <QPainter>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kCaptionHeight = 22;

QImage Render(QWidget& window)
{
    window.show();
    // The first paint of a control built outside a layout completes its
    // loading and asks for another paint.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QImage client = window.grab().toImage();
    // QT_SCALE_FACTOR=2 renders at 192 dpi: the image keeps every device
    // pixel and the caption strip is scaled with the window.
    const qreal ratio = client.devicePixelRatio();
    const int logicalWidth = qRound(client.width() / ratio);
    QImage image(client.width(), client.height() + qRound(kCaptionHeight * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0, 84, 147));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(DesignFont(true));
    painter.drawText(QRect(6, 0, logicalWidth - 12, kCaptionHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     window.windowTitle());
    painter.drawImage(QPoint(0, kCaptionHeight), client);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const TWindowEntry& entry : RegisteredWindows())
            std::printf("%s\n", entry.name);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: screenshot <window-name> <out.png> | --list\n");
        return 2;
    }
    for (const TWindowEntry& entry : RegisteredWindows()) {
        if (std::strcmp(entry.name, argv[1]) != 0)
            continue;
        const std::unique_ptr<QWidget> window = entry.create();
        if (!Render(*window).save(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "unknown window %s\n", argv[1]);
    return 2;
}

// Build tool: turns the icon's PNG pictures into the program's own compiled-in pixels
// (IconPictures.h), so that the running program decodes no image file for its window icon and its
// toolkit never looks for image format plugins. The pixels are exactly what the toolkit's PNG reader
// makes of each file, zlib-compressed as qUncompress reads them.
//
//   quorvel_icon_pictures OUTPUT.cpp PICTURE.png...
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp PICTURE.png...\n", argv[0]);
        return 2;
    }
    QByteArray code = "// Made by quorvel_icon_pictures from the icon's PNG pictures; not to be edited.\n"
                      "#include \"IconPictures.h\"\n\nnamespace {\n\n";
    QByteArray table = "const std::array<IconPicture, kIconPictureCount> kIconPictures{{\n";
    const int count = argc - 2;
    for (int i = 0; i < count; ++i) {
        QImageReader reader(QString::fromLocal8Bit(argv[i + 2]), "png");
        const QImage image = reader.read();
        if (image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "%s: %s\n", argv[i + 2], qPrintable(reader.errorString()));
            return 1;
        }
        const QByteArray packed =
            qCompress(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()), 9);
        code += "const unsigned char kPixels" + QByteArray::number(i) + "[] = {";
        for (qsizetype at = 0; at < packed.size(); ++at) {
            code += (at % 16 == 0 ? "\n    " : " ") +
                    QByteArray::number(static_cast<unsigned char>(packed[at])) + ',';
        }
        code += "\n};\n\n";
        table += "    {" + QByteArray::number(image.width()) + ", " +
                 QByteArray::number(image.bytesPerLine()) + ", " +
                 QByteArray::number(static_cast<int>(image.format())) + ", kPixels" + QByteArray::number(i) +
                 ", sizeof kPixels" + QByteArray::number(i) + "},\n";
    }
    code += "} // namespace\n\n" + table + "}};\n";
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(code) != code.size()) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    return 0;
}

/*
 * Registers up to three font files from a fixed folder with the process's font database, once, and
 * builds 11-pixel fonts for tables and dialogs whose family lists fall back to common free sans
 * families; both builders register first.
 */
#include "platform/ui/design_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QString>

namespace platform::ui {
namespace {

constexpr int DesignPixelSize = 11;
constexpr const char* FontFolder = "/usr/share/wine/fonts/";

QFont FontOf(const QString& family) {
    QFont font;
    font.setFamilies({family, "DejaVu Sans", "Liberation Sans", "Sans Serif"});
    font.setPixelSize(DesignPixelSize);
    return font;
}

} // namespace

void RegisterDesignFonts() {
    // A function-local static runs the lambda once per process, even when first calls come from
    // several threads at once.
    static const bool registered = [] {
        for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
            const QString path = QString::fromLatin1(FontFolder) + QString::fromLatin1(file);
            if (QFile::exists(path))
                QFontDatabase::addApplicationFont(path);
        }
        return true;
    }();
    (void)registered;
}

QFont TableFont() {
    RegisterDesignFonts();
    return FontOf("Tahoma");
}

QFont DialogFont(qreal devicePixelRatio) {
    RegisterDesignFonts();
    return FontOf(devicePixelRatio == 1.0 ? "MS Sans Serif" : "Tahoma");
}

} // namespace platform::ui

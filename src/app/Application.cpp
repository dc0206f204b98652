/*
 * Holds the table from view kind to factory and sets up the font substitutions. Setting and
 * getting a factory both go through one lazily built array.
 */
#include "app/Application.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QStringList>

#include <array>

#include "app/ViewKinds.h"

namespace {

std::array<ViewFactory, VIEW_KIND_COUNT>& Factories() {
    // Built on first call, so a factory can be registered even during static initialization.
    static std::array<ViewFactory, VIEW_KIND_COUNT> factories;
    return factories;
}

}  // namespace

void SetViewFactory(int kind, ViewFactory factory) {
    if (FindViewKind(kind) == nullptr) return;
    Factories()[kind] = std::move(factory);
}

const ViewFactory& GetViewFactory(int kind) {
    static const ViewFactory none;
    // An out-of-range kind yields the same result as an unset one, an empty function; test it
    // before calling, since calling it throws.
    if (kind < 0 || kind >= VIEW_KIND_COUNT) return none;
    return Factories()[kind];
}

const char* const KOREAN_FONT_FAMILY = "NanumGothic";

void InstallFontFallbacks() {
    const QString korean = QString::fromLatin1(KOREAN_FONT_FAMILY);
    // Liberation Sans has Arial's metrics; the chart labels are laid out for them.
    QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans", korean});
    QFont::insertSubstitutions("Tahoma", {"DejaVu Sans", "Liberation Sans", korean});
    QFont::insertSubstitutions("Fixedsys", {"DejaVu Sans Mono", "Liberation Mono", korean});
    QFont::insertSubstitutions("Monospace", {"DejaVu Sans Mono", "Liberation Mono", korean});
    QFont app = QApplication::font();
    // Asks for the family really in use, which can differ from the one requested.
    const QString family = QFontInfo(app).family();
    QFont::insertSubstitutions(family, {korean});
    QStringList families{family};
    if (family != korean) families << korean;
    app.setFamilies(families);
    QApplication::setFont(app);
}

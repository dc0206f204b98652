#include "app/Application.h"

#include <array>

#include "app/ViewKinds.h"

namespace {

std::array<ViewFactory, VIEW_KIND_COUNT>& Factories() {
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
    if (kind < 0 || kind >= VIEW_KIND_COUNT) return none;
    return Factories()[kind];
}

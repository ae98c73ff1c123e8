/*
 * Makes a menu that has no widgets and only waits to be left: a press anywhere and the back action
 * both go through Leave, which asks for game select.
 */
#include "screens/placeholder_menu.h"

namespace {

class PlaceholderMenu final : public Menu {
public:
    explicit PlaceholderMenu(MenuId id) : Menu(id) {}

    bool OnPointer(Vec2, bool isButtonEvent, bool buttonDown, bool handled) override {
        if (handled || !isButtonEvent || !buttonDown) return handled;
        return Leave();
    }

    bool OnAction(MenuAction action, uint32_t, bool pressed, bool handled) override {
        if (handled || !pressed || action != kActionBack) return handled;
        return Leave();
    }

    void Layout(uint32_t, WidgetLayout&) override {}
    Widget* GetWidget(uint32_t) override { return nullptr; }
    void SetFooterHints(bool instant) override { SetBackHints(instant); }

private:
    bool Leave() {
        SetMenu(kGameSelectMenu, true);
        // Both handlers return this directly, so the event that leaves the screen is reported as
        // handled.
        return true;
    }
};

} // namespace

std::unique_ptr<Menu> MakePlaceholderMenu(MenuId id) {
    return std::make_unique<PlaceholderMenu>(id);
}

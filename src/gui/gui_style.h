#pragma once
// Every size and colour the GUI draws with, in one place. Colours are RGB;
// each use gives its own alpha.
#include <cstdint>

namespace velm {

struct GuiColor {
    float r, g, b;
};

struct GuiStyle {
    // Palette.
    GuiColor windowBg{0.15f, 0.15f, 0.15f};
    GuiColor trackOutline{0.08f, 0.08f, 0.08f};  // also the scrollbar outline
    GuiColor knob{0.25f, 0.25f, 0.25f};          // also thumbs and the resize handle
    GuiColor knobDragged{0.4f, 0.4f, 0.4f};
    GuiColor button{0.35f, 0.35f, 0.35f};
    GuiColor buttonHover{0.45f, 0.45f, 0.45f};
    GuiColor buttonHeld{0.25f, 0.25f, 0.25f};
    GuiColor track{0.15f, 0.15f, 0.15f};    // also bar and text-box backgrounds
    GuiColor trackHover{0.3f, 0.3f, 0.3f};  // also the header band
    GuiColor fill{0.6f, 0.6f, 0.0f};        // fill-bar fill
    GuiColor separatorLow{0.35f, 0.35f, 0.35f};
    GuiColor text{1.0f, 1.0f, 1.0f};
    GuiColor outline{0.0f, 0.0f, 0.0f};  // knobs, thumbs, swatches, bars, text boxes
    GuiColor buttonOutline{0.15f, 0.15f, 0.15f};
    GuiColor titleActive{0.1f, 0.6f, 0.3f};
    GuiColor titleInactive{0.05f, 0.3f, 0.15f};
    float titleActiveAlpha = 1.0f;
    float titleInactiveAlpha = 0.7f;

    // Window body alpha: idle, under the mouse, active.
    float bodyAlpha = 0.6f;
    float bodyHoverAlpha = 0.7f;
    float bodyActiveAlpha = 0.9f;

    // Sizes in pixels.
    int32_t charWidth = 6;
    int32_t charHeight = 13;
    int32_t titleHeight = 24;
    int32_t scrollbarSize = 12;
    int32_t resizeHandleSize = 12;
    int32_t minWindowHeight = 36;
    int32_t itemSpacing = 4;  // between an item and one placed by SameLine
    int32_t margin = 6;       // left margin of a window's items
    int32_t tabWidth = 12;
    int32_t lineHeight = 16;  // one line of text
    int32_t buttonPadding = 3;
    int32_t sliderMinWidth = 150;
    int32_t sliderValueRoom = 110;  // left of the track's end for the value text
    int32_t sliderHeight = 12;
    int32_t knobWidth = 10;
    int32_t fillBarWidth = 150;
    int32_t fillBarHeight = 16;
    int32_t textBoxHeight = 16;
    int32_t swatchWidth = 24;
    int32_t wheelStep = 100;  // pixels of content one wheel notch scrolls

    // Seconds: first repeat of a held editing key, then the repeat period.
    float keyRepeatDelay = 0.4f;
    float keyRepeatPeriod = 0.04f;
};

// The style the GUI draws with.
inline constexpr GuiStyle kGuiStyle{};

// Widget ids of the window frame, above any id a window's items can reach.
constexpr int32_t kHScrollbarId = 0x10000;
constexpr int32_t kVScrollbarId = 0x10001;
constexpr int32_t kResizeHandleId = 0x10002;

}  // namespace velm

#include "platform/window_icon.h"

#include <SDL.h>

#include <cstring>

#include "core/data_path.h"

namespace velm {

void BuildIconMask(const uint8_t* pixels, int bytesPerPixel, long dataSize, uint8_t mask[kIconPixels / 8]) {
    std::memset(mask, 0, kIconPixels / 8);
    if (bytesPerPixel < 3) return;
    for (int i = 0; i < kIconPixels; ++i) {
        long offset = static_cast<long>(i) * bytesPerPixel;
        if (offset + 3 > dataSize) break;
        const uint8_t* p = pixels + offset;
        uint32_t colour = p[0] + p[1] * 256u + p[2] * 65536u;
        if (colour != kIconTransparent) mask[i / 8] |= static_cast<uint8_t>(1u << (7 - i % 8));
    }
}

void SetWindowIcon(const char* path) {
    SDL_RWops* rw = SDL_RWFromFile(DataPath(path).c_str(), "rb");
    if (!rw) return;
    SDL_Surface* icon = SDL_LoadBMP_RW(rw, 1);
    if (!icon) return;
    static uint8_t mask[kIconPixels / 8];
    SDL_LockSurface(icon);
    // Rows are taken as contiguous, which holds for a 32-pixel-wide 24-bit
    // image; the data size guard keeps other shapes inside the surface.
    BuildIconMask(static_cast<const uint8_t*>(icon->pixels), icon->format->BytesPerPixel,
                  static_cast<long>(icon->pitch) * icon->h, mask);
    SDL_UnlockSurface(icon);
    SDL_WM_SetIcon(icon, mask);
    // SDL keeps using the surface for the icon: it is not freed.
}

}  // namespace velm

/*
 * Copies the back buffer into memory and writes it as a PNG through DevIL, returning an empty
 * string on success and a short reason otherwise.
 */
#include "render/screenshot.h"

#include <IL/il.h>

#include <vector>

#include "render/gl.h"

namespace velm {

std::string SaveBackBufferPng(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0) return "the window has no size";
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glReadBuffer(GL_BACK);
    // Rows must be packed without padding to fit the vector: at width 5 a row is 15 bytes, but
    // GL's default alignment of 4 would make it 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) return "the frame could not be read back";

    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // GL's rows run from the bottom: so do DevIL's by default.
    bool ok = ilTexImage(static_cast<ILuint>(width), static_cast<ILuint>(height), 1, 3, IL_RGB, IL_UNSIGNED_BYTE,
                         pixels.data()) == IL_TRUE;
    if (ok) {
        ilRegisterOrigin(IL_ORIGIN_LOWER_LEFT);
        ilEnable(IL_FILE_OVERWRITE);
        ok = ilSave(IL_PNG, path.c_str()) == IL_TRUE;
    }
    // The error is fetched before the image is deleted, so that it belongs to the save and not to
    // the clean-up.
    const ILenum failure = ilGetError();
    ilDeleteImages(1, &image);
    if (!ok) return failure == IL_COULD_NOT_OPEN_FILE ? "cannot be written" : "PNG could not be made";
    return "";
}

}  // namespace velm

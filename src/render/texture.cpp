#include "render/texture.h"

#include <IL/il.h>

#include "core/data_path.h"
#include "host/virtual_machine.h"
#include "render/gl.h"
#include "render/texture_cache.h"

namespace velm {

Texture* Texture::CreateEmpty(int32_t width, int32_t height, uint32_t internalFormat,
                              uint32_t format, uint32_t type) {
    Texture* t = new Texture();
    t->m_internalFormat = internalFormat;
    t->m_format = format;
    t->m_type = type;
    glGenTextures(1, &t->m_glId);
    glBindTexture(GL_TEXTURE_2D, t->m_glId);
    // Errors from before are not this texture's.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    if (!SizeFits(width, height)) {
        ConsoleNotice("Texture: cannot create a %dx%d texture: sizes run from 1 to %d", width, height,
                            MaxSize());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, type,
                     nullptr);
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) {
            t->m_width = width;
            t->m_height = height;
        } else {
            ConsoleNotice("Texture: cannot create a %dx%d texture: GL error 0x%04x%s", width, height,
                                error, error == GL_OUT_OF_MEMORY ? " (out of memory)" : "");
        }
    }
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGetError();
    return t;
}

int32_t Texture::MaxSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

bool Texture::SizeFits(int32_t width, int32_t height) {
    const int32_t max = MaxSize();
    return width >= 1 && height >= 1 && width <= max && height <= max;
}

Texture::~Texture() {
    if (m_cached && g_textureCache) g_textureCache->Remove(m_filename, this);
    if (m_glId) glDeleteTextures(1, &m_glId);
}

void Texture::LoadFromFile(const std::string& path) {
    m_filename = path;
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    const bool loaded = ilLoadImage(DataPath(path).c_str()) == IL_TRUE;
    ilGetError();

    // A palette image has no GL counterpart: expand it to the colours it names.
    if (loaded && ilGetInteger(IL_IMAGE_FORMAT) == IL_COLOUR_INDEX) ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);

    // A file that did not load is not reported; it becomes an empty 0 x 0
    // texture rather than whatever placeholder DevIL keeps in the image.
    m_width = loaded ? ilGetInteger(IL_IMAGE_WIDTH) : 0;
    m_height = loaded ? ilGetInteger(IL_IMAGE_HEIGHT) : 0;
    // DevIL's format and type codes are GL's (IL_BGR is GL_BGR and so on).
    const GLenum format = loaded ? static_cast<GLenum>(ilGetInteger(IL_IMAGE_FORMAT)) : GL_RGBA;
    const GLenum type = loaded ? static_cast<GLenum>(ilGetInteger(IL_IMAGE_TYPE)) : GL_UNSIGNED_BYTE;
    // Keep alpha whenever the image has it, whichever channel order it uses.
    const bool hasAlpha = format == GL_RGBA || format == GL_BGRA || format == GL_LUMINANCE_ALPHA;
    const GLint components = hasAlpha ? 4 : 3;

    glGenTextures(1, &m_glId);
    glBindTexture(GL_TEXTURE_2D, m_glId);
    // DevIL rows are tightly packed; GL's default 4-byte row alignment would
    // shear every RGB image whose row is not a multiple of four bytes.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const void* data = m_width > 0 && m_height > 0 ? ilGetData() : nullptr;
    glTexImage2D(GL_TEXTURE_2D, 0, components, m_width, m_height, 0, format, type, data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    ilDeleteImages(1, &image);
    // Creation clears GL's error state; its errors are not reported.
    glGetError();
}

void Texture::UpdateSubImage(const void* pixels, int32_t width, int32_t height, int32_t x,
                             int32_t y) {
    // Unit 0 first, so that the enable and the disable below act on one unit.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_glId);
    m_boundUnit = 0;
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, m_format, m_type, pixels);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(m_boundUnit));
    glBindTexture(GL_TEXTURE_2D, 0);
    m_boundUnit = -1;
}

void Texture::Bind(int32_t unit) {
    // Select the unit first: texturing is enabled per unit, and enabling it
    // on whichever unit happened to be active would texture the wrong one.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_glId);
    m_boundUnit = unit;
}

void Texture::Unbind() {
    // Back on the unit Bind used, which stays active afterwards. Without a
    // Bind there is no unit of its own: stay on the active one.
    if (m_boundUnit >= 0) glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(m_boundUnit));
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_boundUnit = -1;
}

size_t Texture::NativeBytes() const {
    return m_glId ? static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4 : 0;
}

void Texture::GenMipMaps() {
    glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
}

}  // namespace velm

#pragma once
// The plain OpenGL side of the frame benchmarks: a window and a core 3.3
// context on the same rasterizer as the game, one textured program, and the
// vertex layout (position, then texture coordinates) of their buffers.

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>

namespace bench
{
inline const char* const MINIMAL_VS = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aMap;
uniform mat4 uMvp;
out vec2 vMap;
void main() { vMap = aMap; gl_Position = uMvp * vec4(aPosition, 1.0); }
)";

inline const char* const MINIMAL_FS = R"(#version 330 core
in vec2 vMap;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vMap); }
)";

inline GLuint CompileShader(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

struct MinimalGLContext
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint program = 0;
    GLint mvp = -1;

    // Depth test and back-face culling on; the game's counter-clockwise
    // fronts turn clockwise on the screen (x right, y up, looking along +z).
    bool Open(int iWidth, int iHeight)
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("bench", 0, 0, iWidth, iHeight, SDL_WINDOW_OPENGL);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context)
            return false;
        SDL_GL_SetSwapInterval(0);
        program = glCreateProgram();
        glAttachShader(program, CompileShader(GL_VERTEX_SHADER, MINIMAL_VS));
        glAttachShader(program, CompileShader(GL_FRAGMENT_SHADER, MINIMAL_FS));
        glLinkProgram(program);
        glUseProgram(program);
        mvp = glGetUniformLocation(program, "uMvp");
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glViewport(0, 0, iWidth, iHeight);
        return true;
    }

    void Close()
    {
        glDeleteProgram(program);
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
    }
};

// A square mipmapped texture of 32-bit BGRA texels.
inline GLuint UploadTexture(const std::uint32_t* pTexels, int iSize)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, iSize, iSize, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, pTexels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

// Five floats a vertex: position, then texture coordinates.
inline void SetVertexLayout()
{
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
}
} // namespace bench

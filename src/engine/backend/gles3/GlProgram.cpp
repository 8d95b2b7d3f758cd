/*
 * Compiles a vertex and a fragment source and links them into one GL program. A stage that does
 * not compile, or a link that fails, is logged with the driver's text and ends in a return of 0
 * with the objects made so far deleted, so a caller has nothing to release after a failure.
 */
#include "engine/backend/gles3/GlProgram.h"

#include <string>

#include "engine/core/Log.h"

namespace engine::gles3 {
namespace {

GLuint Compile(GLenum kind, const char* source, std::string_view owner, std::string_view label) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        Log::Error("sdl", std::string(owner) + ": shader " + std::string(label) + " does not compile: " + info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string_view owner,
                    std::string_view label) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, owner, label);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, owner, label);
    // Both stages have been compiled by now, so a single run logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader that is still attached is only marked for deletion here; GL frees it along with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetProgramInfoLog(program, sizeof info, nullptr, info);
        Log::Error("sdl", std::string(owner) + ": program " + std::string(label) + " does not link: " + info);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace engine::gles3

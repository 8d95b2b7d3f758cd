#pragma once
// Shader programs for the renderers: GLSL ES 3.00 sources compiled and linked in one step.
#include <GLES3/gl3.h>

#include <string_view>

namespace engine::gles3 {

// The linked program, or 0 after logging the compiler's or linker's message as
// "<owner>: shader <label> does not compile: ..." or "<owner>: program <label> does not link: ...".
// The shaders are released either way; the program belongs to the caller.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string_view owner,
                    std::string_view label);

}  // namespace engine::gles3

#pragma once
// The one way render code reaches OpenGL: GLEW's header must come before any
// other GL header, so every unit includes this instead of <GL/gl.h>.
#include <GL/glew.h>
#include <GL/glu.h>

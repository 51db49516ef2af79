/*
 * Builds a perspective projection and a look-at view for fixed-function GL ES 1, multiplying each
 * into whichever matrix stack is current. gluPerspective turns a vertical field of view into a
 * frustum; gluLookAt builds an orthonormal camera basis from eye, centre and up, then moves the
 * eye to the origin.
 */
#include "engine/platform/glu.h"

#include <GLES/gl.h>

#include <cmath>

void gluPerspective(float fovy, float aspect, float zNear, float zFar) {
    // fovy is the full vertical angle in degrees, so fovy·π/360 is half of it in radians; fovy 60
    // with zNear 1 gives ymax = tan 30° ≈ 0.577.
    float ymax = zNear * tanf(fovy * static_cast<float>(M_PI) / 360.0f);
    float ymin = -ymax;
    glFrustumf(ymin * aspect, ymax * aspect, ymin, ymax, zNear, zFar);
}

namespace {
void normalize(float v[3]) {
    float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero-length vector is left unchanged rather than divided by zero.
    if (len != 0) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}
void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
}  // namespace

void gluLookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ, float upX, float upY,
               float upZ) {
    float z[3] = {eyeX - centerX, eyeY - centerY, eyeZ - centerZ};
    normalize(z);
    float y[3] = {upX, upY, upZ};
    float x[3];
    // x = up × z, then y is recomputed as z × x, so y is perpendicular even when up is not. An up
    // parallel to the view direction gives x = 0 and a degenerate matrix.
    cross(y, z, x);
    cross(z, x, y);
    normalize(x);
    normalize(y);
    // GL reads the array column by column, so x, y and z become the rows of the rotation.
    GLfloat m[16] = {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, 0, 0, 0, 1};
    glMultMatrixf(m);
    // Applied after the rotation in the matrix product, so points are moved by −eye first and then
    // rotated.
    glTranslatef(-eyeX, -eyeY, -eyeZ);
}

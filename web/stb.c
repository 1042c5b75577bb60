/* Debian ships stb as a shared library for the host only; the browser build compiles the
   two parts the window backend uses. */
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

/*
 * Quorvex: finds and decodes one Data Matrix (ECC200) symbol in one image.
 *
 * Every decode entry point returns
 *   L with 0 < L < size  the symbol's L message bytes and a NUL stand in buffer;
 *   size                 the message had size bytes or more and was cut to
 *                        size - 1 bytes and a NUL;
 *   0                    no symbol was decoded (or the image could not be read);
 *                        the buffer is untouched;
 *  -1                    QuorvexImage1 only: the file could not be loaded for the
 *                        half-size retry.
 * The message may hold NUL bytes of its own: the return value tells its length.
 * size must be at least 1.
 */
#ifndef QUORVEX_H
#define QUORVEX_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QUORVEX_CALL __cdecl
#else
#define QUORVEX_CALL
#endif

#if defined(_WIN32)
#define QUORVEX_EXPORT __declspec(dllexport)
#else
#define QUORVEX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Crop bounds in top-down picture pixels, all inclusive. */
typedef struct CropRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} CropRect;

/* Outcome of one memory-route decode. Corner coordinates are pixels of the
 * grey working image, whose row 0 is the picture's bottom row. */
typedef struct DecodeResult {
    uint8_t *message;        /* exactly length bytes, no terminator */
    int32_t length;
    int32_t reserved;        /* always 0 */
    int32_t encodation;      /* 224 (ASCII) or the first data codeword */
    int32_t symbolSize;      /* modules per side */
    int32_t correctedErrors;
    int32_t status;          /* 0 decoded, 1 image unreadable, 2 no symbol */
    int32_t cornerX[4];
    int32_t cornerY[4];
} DecodeResult;

QUORVEX_EXPORT int QUORVEX_CALL QuorvexImage1(const char *path, int size, char *buffer);

QUORVEX_EXPORT int QUORVEX_CALL QuorvexImage2(const uint8_t *data, int length, int size,
                                              char *buffer);

QUORVEX_EXPORT int QUORVEX_CALL QuorvexImage3(const uint8_t *data, int length, int size,
                                              char *buffer, const CropRect *rect);

QUORVEX_EXPORT int QUORVEX_CALL QuorvexImage4(const uint8_t *data1, int length1,
                                              const uint8_t *data2, int length2, int size,
                                              char *buffer, const CropRect *rect);

QUORVEX_EXPORT void QUORVEX_CALL FreeResultBuffer(void *block);

#ifdef __cplusplus
}
#endif

#endif

#pragma once
// In-place radix-2 FFTs for the analysers: no library, no allocation.
// Forward transforms, unnormalised: X[k] = sum of x[j] e^(-2 pi i j k / n).
// Any thread; n must be a power of two of at least 2.

// n complex values, interleaved (re, im): 2n floats.
void fft_complex(float* data, int n);

// n real values, transformed as an n/2-point complex FFT and the split step
// for a real sequence, into the packed layout: data[0] the DC term, data[1]
// the Nyquist term, data[2k] and data[2k+1] the real and imaginary part of
// bin k, k = 1 .. n/2 - 1. n at least 4.
void fft_real_packed(float* data, int n);

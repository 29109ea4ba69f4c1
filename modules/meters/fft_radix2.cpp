/*
 * Computes Fourier transforms in place. The complex one reorders its values by bit-reversed index,
 * then merges blocks of doubling length with butterflies. The real one runs it at half length over
 * the packed samples, then separates the spectra of the even and odd samples and combines them.
 */
#include "modules/meters/fft_radix2.h"

#include <cmath>
#include <utility>

namespace {

void bit_reverse(float* data, int n) {
    for (int i = 0, j = 0; i < n; ++i) {
        if (i < j) {
            std::swap(data[2 * i], data[2 * j]);
            std::swap(data[2 * i + 1], data[2 * j + 1]);
        }
        // Counts j up in bit-reversed order: leading ones are cleared from the top and the next
        // zero is set, so n = 8 gives 0, 4, 2, 6, 1. After the last index, bit runs down to 0,
        // which ends the loop.
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
    }
}

} // namespace

void fft_complex(float* data, int n) {
    bit_reverse(data, n);
    for (int half = 1; half < n; half *= 2) {
        // Twiddles by recurrence, in double so 512 steps stay accurate.
        const double theta = -M_PI / half;
        const double s = std::sin(0.5 * theta);
        // wpr is cos(theta) - 1, in a form that keeps its digits when theta is small.
        const double wpr = -2.0 * s * s, wpi = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (int m = 0; m < half; ++m) {
            for (int i = m; i < n; i += 2 * half) {
                const int j = i + half;
                const double tr = wr * data[2 * j] - wi * data[2 * j + 1];
                const double ti = wr * data[2 * j + 1] + wi * data[2 * j];
                data[2 * j] = static_cast<float>(data[2 * i] - tr);
                data[2 * j + 1] = static_cast<float>(data[2 * i + 1] - ti);
                data[2 * i] = static_cast<float>(data[2 * i] + tr);
                data[2 * i + 1] = static_cast<float>(data[2 * i + 1] + ti);
            }
            const double t = wr;
            wr += t * wpr - wi * wpi;
            wi += wi * wpr + t * wpi;
        }
    }
}

void fft_real_packed(float* data, int n) {
    const int h = n / 2; // complex points: even samples real, odd imaginary
    fft_complex(data, h);
    const double theta = -2.0 * M_PI / n;
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s, wpi = std::sin(theta);
    double wr = 1.0 + wpr, wi = wpi; // bin 1
    // For n = 8, bin 1 pairs with bin 3 and bin 2 with itself, so the four inputs are read before
    // a result is written.
    for (int k = 1; k <= h / 2; ++k) {
        const int m = h - k;
        const double a = data[2 * k], b = data[2 * k + 1];
        const double c = data[2 * m], d = data[2 * m + 1];
        // Even and odd halves' spectra at bin k; bin h - k is the mirror.
        const double er = 0.5 * (a + c), ei = 0.5 * (b - d);
        const double orr = 0.5 * (b + d), oi = -0.5 * (a - c);
        const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
        data[2 * k] = static_cast<float>(er + tr);
        data[2 * k + 1] = static_cast<float>(ei + ti);
        data[2 * m] = static_cast<float>(er - tr);
        data[2 * m + 1] = static_cast<float>(-(ei - ti));
        const double t = wr;
        wr += t * wpr - wi * wpi;
        wi += wi * wpr + t * wpi;
    }
    const float dc = data[0], ny = data[1];
    // Bin 0 holds the sums of the even and the odd samples: 1, 2, 3, 4 give 4 and 6, hence DC 10
    // and Nyquist -2.
    data[0] = dc + ny;
    data[1] = dc - ny;
}

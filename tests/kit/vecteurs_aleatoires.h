// Random-looking vectors that numpy can make again: a counter hashed by
// splitmix64, its top 24 bits as a float in [-0.5, 0.5), exact in float32.
// The test and the benchmark of the vector search compare with numpy on them.
#pragma once

#include <cstdint>
#include <vector>

#include "moteur/bibliotheque/recherche.h"

namespace tarvik::test {

inline float valeur_aleatoire(std::uint64_t n) {
    std::uint64_t x = n * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return static_cast<float>(x >> 40) * (1.0f / 16777216.0f) - 0.5f;
}

// `nombre` vectors of `dimension` values from counter 0 on, ids from
// `premier_id`, and the question: the next `dimension` values.
inline std::vector<bibliotheque::VecteurStocke> vecteurs_aleatoires(std::size_t nombre, std::size_t dimension,
                                                                    std::int64_t premier_id) {
    std::vector<bibliotheque::VecteurStocke> v(nombre);
    for (std::size_t i = 0; i < nombre; ++i) {
        v[i].first = premier_id + static_cast<std::int64_t>(i);
        v[i].second.resize(dimension);
        for (std::size_t j = 0; j < dimension; ++j) v[i].second[j] = valeur_aleatoire(i * dimension + j);
    }
    return v;
}
inline std::vector<float> question_aleatoire(std::size_t nombre, std::size_t dimension) {
    std::vector<float> q(dimension);
    for (std::size_t j = 0; j < dimension; ++j) q[j] = valeur_aleatoire(nombre * dimension + j);
    return q;
}

// The same in numpy: `valeurs(debut, fin)` and the matrix `m` of n x d
// values with the question `q`, for a script to append its own work to.
inline constexpr const char* numpy_vecteurs = R"(
import numpy as np
n, d, k = 200000, 1024, 40
def valeurs(debut, fin):
    x = np.arange(debut, fin, dtype=np.uint64) * np.uint64(0x9E3779B97F4A7C15)
    x ^= x >> np.uint64(29)
    x *= np.uint64(0xBF58476D1CE4E5B9)
    x ^= x >> np.uint64(32)
    return (x >> np.uint64(40)).astype(np.float32) * np.float32(1 / 16777216) - np.float32(0.5)
m = np.empty((n, d), dtype=np.float32)
for i in range(0, n, 20000):
    m[i:i + 20000] = valeurs(i * d, (i + 20000) * d).reshape(20000, d)
q = valeurs(n * d, n * d + d)
def top_k(m, q):
    s = m @ q
    top = np.argpartition(-s, k)[:k]
    return top[np.argsort(-s[top], kind='stable')]
)";

}  // namespace tarvik::test

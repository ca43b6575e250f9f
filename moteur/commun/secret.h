// Buffers for key material: wiped when they die, compared in constant time.
//
// `Cle<N>` holds a fixed-size key (the 32-byte master key, derived keys);
// `OctetsSecrets` holds secret bytes of any length (a pass phrase, a
// decrypted vault envelope). Copies are allowed and each copy wipes itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvik {

// Overwrites memory with zeros in a way the optimiser cannot drop.
void effacer_memoire(void* debut, std::size_t taille);

// Equality that takes the same time whatever the contents.
bool egal_temps_constant(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

template <std::size_t N>
class Cle {
public:
    static constexpr std::size_t taille = N;

    Cle() { octets_.fill(0); }
    explicit Cle(std::span<const std::uint8_t, N> source) {
        for (std::size_t i = 0; i < N; ++i) octets_[i] = source[i];
    }
    Cle(const Cle&) = default;
    Cle& operator=(const Cle&) = default;
    ~Cle() { effacer_memoire(octets_.data(), N); }

    std::uint8_t* data() { return octets_.data(); }
    const std::uint8_t* data() const { return octets_.data(); }
    std::span<const std::uint8_t, N> octets() const { return std::span<const std::uint8_t, N>(octets_); }
    std::span<std::uint8_t, N> octets() { return std::span<std::uint8_t, N>(octets_); }

    friend bool operator==(const Cle& a, const Cle& b) { return egal_temps_constant(a.octets(), b.octets()); }

private:
    std::array<std::uint8_t, N> octets_;
};

using Cle32 = Cle<32>;

class OctetsSecrets {
public:
    OctetsSecrets() = default;
    explicit OctetsSecrets(std::size_t taille) : octets_(taille, 0) {}
    explicit OctetsSecrets(std::span<const std::uint8_t> source) : octets_(source.begin(), source.end()) {}
    OctetsSecrets(const OctetsSecrets&) = default;
    OctetsSecrets& operator=(const OctetsSecrets& autre);
    OctetsSecrets(OctetsSecrets&& autre) noexcept : octets_(std::move(autre.octets_)) {}
    OctetsSecrets& operator=(OctetsSecrets&& autre) noexcept;
    ~OctetsSecrets() { effacer(); }

    // Grows without leaving a copy of the old contents in freed memory.
    void ajouter(std::span<const std::uint8_t> suite);
    void effacer();

    std::size_t size() const { return octets_.size(); }
    bool empty() const { return octets_.empty(); }
    std::uint8_t* data() { return octets_.data(); }
    const std::uint8_t* data() const { return octets_.data(); }
    std::span<const std::uint8_t> octets() const { return octets_; }
    std::span<std::uint8_t> octets() { return octets_; }

private:
    std::vector<std::uint8_t> octets_;
};

}  // namespace tarvik

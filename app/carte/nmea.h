// NMEA 0183 as a GPS receiver sends it, without any I/O: the bytes of the
// serial line cut into sentences, each checked by its checksum, and the
// GGA and RMC sentences (any talker) read into a position fix. The reader
// thread of gps.h feeds it what the port gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::app {

// The longest partial line kept while its newline has not come.
inline constexpr std::size_t longueur_max_ligne_nmea = 512;
inline constexpr double noeuds_vers_ms = 0.514444;

// A "ddmm.mmmm" or "dddmm.mmmm" value and its hemisphere ("N", "S", "E",
// "W", upper case only) in signed degrees. None when the value is not a
// number, its minutes are not in [0, 60), the result lies beyond 90 degrees
// (N, S) or 180 (E, W), or the hemisphere is anything else.
std::optional<double> lire_coordonnee_nmea(std::string_view valeur, std::string_view hemisphere);

// What a GGA or RMC sentence gives.
struct FixNmea {
    double latitude = 0, longitude = 0;  // degrees
    std::optional<double> altitude;      // metres (GGA)
    std::optional<std::uint8_t> satellites;  // GGA
    std::optional<double> vitesse;       // m/s (RMC)
    std::optional<double> cap;           // degrees (RMC)
    // The sentence's UTC time field as sent: the sentences of one
    // measurement (one epoch) share it.
    std::string heure;
};

struct PhraseNmea {
    // A sentence with a correct checksum, other than a GGA or RMC whose
    // position cannot be read: it shows that a GPS speaks on the line.
    bool valide = false;
    std::optional<FixNmea> fix;
};

// One complete line as it came off the line, its newline included or not.
// It is read as UTF-8 (invalid bytes replaced) and trimmed of white space.
PhraseNmea lire_phrase_nmea(std::string_view ligne);

// Cuts the incoming bytes into lines. A partial line that grows past
// longueur_max_ligne_nmea bytes without its newline is dropped.
class AssembleurLignesNmea {
public:
    // Takes `octets` in and calls `ligne(std::string_view)` for each line it
    // completes (newline included); `ligne` answers false to stop, the rest
    // of `octets` being dropped.
    template <class F>
    void recevoir(std::string_view octets, F&& ligne) {
        while (!octets.empty()) {
            const std::size_t fin = octets.find('\n');
            if (fin == std::string_view::npos) {
                en_cours_.append(octets);
                if (en_cours_.size() > longueur_max_ligne_nmea) en_cours_.clear();
                return;
            }
            en_cours_.append(octets.substr(0, fin + 1));
            octets.remove_prefix(fin + 1);
            std::string complete;
            complete.swap(en_cours_);
            if (!ligne(std::string_view(complete))) return;
        }
    }

    std::size_t en_attente() const { return en_cours_.size(); }

private:
    std::string en_cours_;
};

}  // namespace tarvik::app

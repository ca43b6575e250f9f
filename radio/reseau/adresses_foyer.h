// Where each device of the household is reached. A presence announcement
// opens under the household key, but whoever heard one can send it again
// from an address of its own: the address alone proves nothing until a
// session there has authenticated. So a device keeps the address it was
// first heard at until a session authenticates at another, and an
// announcement from elsewhere is followed only when that address has
// nothing to lose to it: never authenticated, or silent for a while (the
// device moved). The sync loop asks where to connect; the session server
// asks whether a first frame may be large.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "radio/reseau/sockets.h"

namespace tarvik::radio::reseau {

// Three announcement periods without a word from the known address.
inline constexpr auto silence_adresse = std::chrono::seconds(15);

class AdressesAppareils {
public:
    using Instant = std::chrono::steady_clock::time_point;
    explicit AdressesAppareils(std::function<Instant()> maintenant, std::chrono::milliseconds silence = silence_adresse);

    // An announcement of `appareil` came from `adresse` (the sender's IP
    // with the port it announced).
    void entendue(std::uint64_t appareil, const AdresseSocket& adresse);
    // Where to open a session after an announcement from `adresse`, in
    // order: that address alone when it is the known one, or when the known
    // one is authenticated but silent; the known one first, then
    // `adresse`, when the known one was never authenticated; nothing when
    // the known one is authenticated and heard from lately.
    std::vector<AdresseSocket> a_essayer(std::uint64_t appareil, const AdresseSocket& adresse) const;
    // A session with `appareil` authenticated with the peer at `adresse`.
    // A serving side knows only the peer's IP: the port is then the one
    // announced from that IP, and an IP never heard from changes nothing.
    void authentifiee(std::uint64_t appareil, const AdresseSocket& adresse, bool port_annonce = true);
    // Whether a_essayer would follow an announcement of `appareil` heard
    // lately from the IP of `source` (its port aside).
    bool suivie(std::uint64_t appareil, const AdresseSocket& source) const;

private:
    struct Connue {
        AdresseSocket adresse;
        bool authentifiee = false;
        Instant entendue_le{};
        std::optional<AdresseSocket> autre;  // the latest other address heard
        Instant autre_le{};
    };
    bool muette(const Connue& c, Instant maintenant) const;

    std::function<Instant()> maintenant_;
    std::chrono::milliseconds silence_;
    mutable std::mutex mutex_;
    std::map<std::uint64_t, Connue> appareils_;
};

}  // namespace tarvik::radio::reseau

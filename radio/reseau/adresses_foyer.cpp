// The household devices' known addresses.
#include "radio/reseau/adresses_foyer.h"

namespace tarvik::radio::reseau {

namespace {

bool meme_ip(const AdresseSocket& a, const AdresseSocket& b) { return a.famille() == b.famille() && a.ip() == b.ip(); }
// The port counts here: the same IP announcing another port is another address, kept apart in
// autre.
bool meme_adresse(const AdresseSocket& a, const AdresseSocket& b) { return meme_ip(a, b) && a.port() == b.port(); }

}  // namespace

AdressesAppareils::AdressesAppareils(std::function<Instant()> maintenant, std::chrono::milliseconds silence)
    : maintenant_(std::move(maintenant)), silence_(silence) {}

bool AdressesAppareils::muette(const Connue& c, Instant maintenant) const {
    // The limit itself counts as silent: with the default, 15 s exactly is silent and 14.999 s is
    // not.
    return maintenant - c.entendue_le >= silence_;
}

void AdressesAppareils::entendue(std::uint64_t appareil, const AdresseSocket& adresse) {
    const Instant maintenant = maintenant_();
    const std::lock_guard verrou(mutex_);
    // The first address heard becomes the known one without proof. Later ones land in autre, so an
    // announcement by itself cannot displace it.
    const auto [i, nouveau] = appareils_.try_emplace(appareil);
    Connue& c = i->second;
    if (nouveau || meme_adresse(c.adresse, adresse)) {
        c.adresse = adresse;
        c.entendue_le = maintenant;
    } else {
        // entendue_le stays as it was, so the known address can still fall silent while another
        // one keeps announcing.
        c.autre = adresse;
        c.autre_le = maintenant;
    }
}

std::vector<AdresseSocket> AdressesAppareils::a_essayer(std::uint64_t appareil, const AdresseSocket& adresse) const {
    const Instant maintenant = maintenant_();
    const std::lock_guard verrou(mutex_);
    const auto i = appareils_.find(appareil);
    if (i == appareils_.end() || meme_adresse(i->second.adresse, adresse)) return {adresse};
    const Connue& c = i->second;
    if (!c.authentifiee) return {c.adresse, adresse};
    if (muette(c, maintenant)) return {adresse};
    return {};
}

void AdressesAppareils::authentifiee(std::uint64_t appareil, const AdresseSocket& adresse, bool port_annonce) {
    const Instant maintenant = maintenant_();
    const std::lock_guard verrou(mutex_);
    if (port_annonce) {
        Connue& c = appareils_[appareil];
        c.adresse = adresse;
        c.authentifiee = true;
        c.entendue_le = maintenant;
        // The address just promoted must not also stand as the other candidate.
        if (c.autre && meme_adresse(*c.autre, adresse)) c.autre.reset();
        return;
    }
    const auto i = appareils_.find(appareil);
    if (i == appareils_.end()) return;
    Connue& c = i->second;
    // Serving side: known at A, announced from B with port 4000, and a session comes from B. The
    // known address becomes B with port 4000, not the session's own port. If A and B share an IP,
    // the known entry is kept.
    if (c.autre && meme_ip(*c.autre, adresse) && !meme_ip(c.adresse, adresse)) {
        c.adresse = *c.autre;
        c.autre.reset();
    } else if (!meme_ip(c.adresse, adresse)) {
        return;
    }
    c.authentifiee = true;
    c.entendue_le = maintenant;
}

bool AdressesAppareils::suivie(std::uint64_t appareil, const AdresseSocket& source) const {
    const Instant maintenant = maintenant_();
    const std::lock_guard verrou(mutex_);
    const auto i = appareils_.find(appareil);
    if (i == appareils_.end()) return false;
    const Connue& c = i->second;
    if (meme_ip(c.adresse, source)) return true;
    // An announcement from the other IP counts for less than silence_; after that it must be heard
    // again.
    const bool recente = c.autre && meme_ip(*c.autre, source) && maintenant - c.autre_le < silence_;
    return recente && (!c.authentifiee || muette(c, maintenant));
}

}  // namespace tarvik::radio::reseau

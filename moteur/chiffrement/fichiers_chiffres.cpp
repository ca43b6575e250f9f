// The "TARVIK-CHIFFRE-1" format, keyed reads and writes, in-place encryption.
#include "moteur/chiffrement/fichiers_chiffres.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "moteur/chiffrement/constantes.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"

namespace tarvik::chiffrement {

namespace {

constexpr std::size_t taille_entete = entete_fichier_chiffre.size();
constexpr std::size_t debut_chiffre = taille_entete + taille_nonce;
static_assert(taille_entete == 17 && debut_chiffre == 29);
static_assert(surcout_fichier_chiffre == debut_chiffre + taille_etiquette);

const char* const illisible = "Fichier illisible avec cette clé, ou endommagé.";

// Wipes a buffer of plain bytes that is about to be dropped.
struct Effaceur {
    Octets& octets;
    ~Effaceur() { effacer_memoire(octets.data(), octets.size()); }
};

bool existe(const fs::path& chemin) {
    std::error_code ec;
    return fs::exists(chemin, ec);
}

void renommer(const fs::path& de, const fs::path& vers) {
    if (::rename(de.c_str(), vers.c_str()) != 0) throw Erreur::systeme("écriture de " + vers.string(), errno);
    synchroniser_dossier(vers.parent_path());
}

}  // namespace

Cle32 cle_fichiers(const Cle32& cle) { return deriver_cle(cle, libelle_fichiers); }

Octets chiffrer_contenu(const Cle32& cle, std::span<const std::uint8_t> clair) {
    Octets fichier(surcout_fichier_chiffre + clair.size());
    const auto entete = octets_de(entete_fichier_chiffre);
    std::copy(entete.begin(), entete.end(), fichier.begin());
    const std::span<std::uint8_t> tout(fichier);
    octets_aleatoires(tout.subspan(taille_entete, taille_nonce));
    std::copy(clair.begin(), clair.end(), fichier.begin() + debut_chiffre);
    const Cle32 cle_aes = cle_fichiers(cle);
    sceller_aes_gcm(cle_aes, tout.subspan<taille_entete, taille_nonce>(), entete, tout.subspan(debut_chiffre, clair.size()),
                    tout.last<taille_etiquette>());
    return fichier;
}

Octets dechiffrer_contenu(const Cle32& cle, std::span<const std::uint8_t> contenu) {
    if (!est_contenu_chiffre(contenu)) throw Erreur("fichier non chiffré");
    if (contenu.size() < debut_chiffre) throw Erreur("fichier chiffré tronqué");
    const Cle32 cle_aes = cle_fichiers(cle);
    if (contenu.size() < surcout_fichier_chiffre) throw Erreur(illisible);
    Octets clair(contenu.begin() + debut_chiffre, contenu.end() - taille_etiquette);
    if (!ouvrir_aes_gcm(cle_aes, contenu.subspan<taille_entete, taille_nonce>(), contenu.first(taille_entete), clair,
                        contenu.last<taille_etiquette>()))
        throw Erreur(illisible);
    return clair;
}

void ecrire_fichier_chiffre_direct(const fs::path& chemin, const Cle32& cle, std::span<const std::uint8_t> clair) {
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw Erreur::systeme("écriture de " + chemin.string(), errno);
    struct Fermeture {
        int fd;
        ~Fermeture() { ::close(fd); }
    } fermeture{fd};
    const auto ecrire = [&](std::span<const std::uint8_t> o) {
        while (!o.empty()) {
            const ssize_t n = ::write(fd, o.data(), o.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw Erreur::systeme("écriture de " + chemin.string(), errno);
            o = o.subspan(static_cast<std::size_t>(n));
        }
    };
    std::array<std::uint8_t, debut_chiffre> tete{};
    const auto entete = octets_de(entete_fichier_chiffre);
    std::copy(entete.begin(), entete.end(), tete.begin());
    const std::span<std::uint8_t, taille_nonce> nonce(tete.data() + taille_entete, taille_nonce);
    octets_aleatoires(nonce);
    ecrire(tete);
    ScellementGcm scellement(cle_fichiers(cle), nonce, std::span(tete).first(taille_entete));
    Octets morceau(std::min<std::size_t>(clair.size(), std::size_t{1} << 20));
    Effaceur effaceur{morceau};
    for (std::size_t fait = 0; fait < clair.size();) {
        const std::size_t n = std::min(morceau.size(), clair.size() - fait);
        std::copy_n(clair.begin() + static_cast<std::ptrdiff_t>(fait), n, morceau.begin());
        scellement.chiffrer(std::span(morceau).first(n));
        ecrire(std::span(morceau).first(n));
        fait += n;
    }
    std::array<std::uint8_t, taille_etiquette> etiquette{};
    scellement.terminer(etiquette);
    ecrire(etiquette);
    if (::fsync(fd) != 0) throw Erreur::systeme("écriture de " + chemin.string(), errno);
}

std::optional<TeteFichierChiffre> lire_tete_chiffree(int fd, std::uint64_t taille_disque, const Cle32& cle) {
    if (taille_disque < surcout_fichier_chiffre) return std::nullopt;
    std::array<std::uint8_t, debut_chiffre> tete{};
    std::size_t lu = 0;
    while (lu < tete.size()) {
        const ssize_t n = ::pread(fd, tete.data() + lu, tete.size() - lu, static_cast<off_t>(lu));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        lu += static_cast<std::size_t>(n);
    }
    if (!est_contenu_chiffre(tete)) return std::nullopt;
    TeteFichierChiffre t;
    std::copy(tete.begin() + taille_entete, tete.end(), t.nonce.begin());
    t.taille = taille_disque - surcout_fichier_chiffre;
    t.cle_aes = cle_fichiers(cle);
    return t;
}

void dechiffrer_morceau(const TeteFichierChiffre& tete, std::uint64_t position, std::span<std::uint8_t> morceau) {
    dechiffrer_plage_gcm(tete.cle_aes, tete.nonce, position, morceau);
}

bool fichier_est_chiffre(const fs::path& chemin) {
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::error_code ec;
        return !fs::exists(fs::status(chemin, ec));
    }
    std::uint8_t debut[taille_entete];
    std::size_t lu = 0;
    bool erreur = false;
    while (lu < taille_entete) {
        const ssize_t n = ::read(fd, debut + lu, taille_entete - lu);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) erreur = true;
        if (n <= 0) break;
        lu += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return !erreur && lu == taille_entete && est_contenu_chiffre(std::span<const std::uint8_t>(debut, lu));
}

fs::path chemin_suffixe(const fs::path& chemin, std::string_view suffixe) {
    fs::path p = chemin;
    p += ".";
    p += suffixe;
    return p;
}

void ecrire_fichier_protege(const fs::path& chemin, std::span<const std::uint8_t> contenu, const Cle32* cle) {
    if (!cle) {
        ecrire_fichier_atomique(chemin, contenu, ModeFichier::prive);
        return;
    }
    ecrire_fichier_atomique(chemin, chiffrer_contenu(*cle, contenu), ModeFichier::prive);
}

std::optional<Octets> lire_fichier_protege(const fs::path& chemin, const Cle32* cle, std::uint64_t taille_max) {
    std::optional<Octets> contenu = lire_fichier_si_present(chemin, taille_max);
    if (!contenu || !est_contenu_chiffre(*contenu)) return contenu;
    if (!cle) throw Erreur(chemin.string() + " est chiffré et la clé n'est pas ouverte.");
    try {
        return dechiffrer_contenu(*cle, *contenu);
    } catch (const Erreur& e) {
        throw e.avec_contexte(chemin.string());
    }
}

bool chiffrer_fichier_en_place(const fs::path& chemin, const Cle32& cle) {
    const fs::path cote = chemin_suffixe(chemin, "chiffrement");

    // A side file left by an interrupted run: finish that run when it is a
    // whole encrypted copy, else drop it and start again.
    std::optional<Octets> copie;
    try {
        copie = lire_fichier_si_present(cote);
    } catch (const Erreur&) {
    }
    if (copie) {
        bool complete = false;
        try {
            Octets clair = dechiffrer_contenu(cle, *copie);
            effacer_memoire(clair.data(), clair.size());
            complete = true;
        } catch (const Erreur&) {
        }
        if (complete && existe(chemin) && fichier_est_chiffre(chemin)) {
            supprimer_fichier(cote);
        } else if (complete) {
            if (existe(chemin)) ecraser_de_zeros(chemin);
            renommer(cote, chemin);
            return true;
        } else {
            supprimer_fichier(cote);
        }
    }

    std::optional<Octets> contenu = lire_fichier_si_present(chemin);
    if (!contenu) return false;
    Effaceur effaceur{*contenu};
    if (est_contenu_chiffre(*contenu)) return false;

    // The side file is whole and on the disk before the plain file is touched.
    const Octets chiffre = chiffrer_contenu(cle, *contenu);
    try {
        ecrire_fichier_synchronise(cote, chiffre);
    } catch (const Erreur&) {
        ::unlink(cote.c_str());
        throw;
    }
    ecraser_de_zeros(chemin);
    renommer(cote, chemin);
    return true;
}

}  // namespace tarvik::chiffrement

#include "app/mises_a_jour/installation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "app/mises_a_jour/examen.h"
#include "app/mises_a_jour/installation_en_cours.h"
#include "app/mises_a_jour/paquets_installes.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/sha256.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

constexpr std::size_t taille_bloc = 1 << 20;
// A report once the count has grown by more than this since the last one.
constexpr std::uint64_t ecart_rapports = 16'777'215;

// The copy, the pack download, the packs of the allocation profile and a
// pack received from another device all install through here: two of them
// writing one destination's temporary copy at once would interleave it.
std::mutex& verrou_installations() {
    static std::mutex m;
    return m;
}

// One pass over `fd` in 1 MiB blocks: each hashed, written to `destination`
// when that is not -1, and counted when `compteur` is given.
std::string hacher(int fd, int destination, CompteurProgression* compteur, const std::string& chemin,
                   const std::string& contexte) {
    std::vector<std::uint8_t> bloc(taille_bloc);
    Sha256 sha;
    for (;;) {
        const ssize_t n = ::read(fd, bloc.data(), bloc.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Erreur::systeme(contexte, errno);
        }
        if (n == 0) break;
        const auto lus = static_cast<std::size_t>(n);
        sha.ajouter(bloc.data(), lus);
        if (destination >= 0) ecrire_tout(destination, std::span<const std::uint8_t>(bloc.data(), lus), chemin);
        if (compteur) compteur->ajouter(chemin, lus);
    }
    return sha.hexadecimal();
}

std::string minuscules_ascii(std::string t) {
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

// A destination as its root and the plain elements below it, so that it is
// reached one element at a time without following links.
struct Destination {
    fs::path base;
    std::vector<std::string> parents;
    std::string nom;
    fs::path chemin;  // base joined with all of it, for messages

    fs::path provisoire() const { return chemin.parent_path() / (nom + std::string(suffixe_provisoire_maj)); }
    std::string nom_provisoire() const { return nom + std::string(suffixe_provisoire_maj); }
};

std::vector<std::string> elements_de(std::string_view chemin) {
    std::vector<std::string> elements;
    for (std::size_t debut = 0;;) {
        const std::size_t fin = std::min(chemin.find('/', debut), chemin.size());
        const std::string_view e = chemin.substr(debut, fin - debut);
        if (!e.empty() && e != ".") elements.emplace_back(e);
        if (fin == chemin.size()) break;
        debut = fin + 1;
    }
    return elements;
}

// `chemin` has passed the path policy: plain elements, donnees/… or outils/….
Destination destination_de(const RacinesPaquet& racines, const std::string& chemin) {
    const fs::path cible = politique_chemins_paquet(racines, chemin);
    std::vector<std::string> elements = elements_de(chemin);
    Destination d;
    if (elements.front() == "donnees") {
        d.base = racines.donnees;
        elements.erase(elements.begin());
    } else {
        d.base = racines.racine;
    }
    d.nom = elements.back();
    elements.pop_back();
    d.parents = std::move(elements);
    d.chemin = cible;
    return d;
}

// The destination's folder, opened from its root without following a link
// below it. With `creer`, missing folders are made (0777 before the mask);
// without, a missing folder or a link in the way gives an invalid descriptor.
Descripteur ouvrir_parent(const Destination& d, bool creer) {
    if (creer) {
        std::error_code ec;
        fs::create_directories(d.base, ec);
        if (ec) throw Erreur::systeme("création de " + d.base.string(), ec.value());
    }
    Descripteur dossier(::open(d.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dossier.valide()) {
        if (!creer && errno == ENOENT) return Descripteur();
        throw Erreur::systeme("ouverture de " + d.base.string(), errno);
    }
    fs::path courant = d.base;
    for (const std::string& e : d.parents) {
        courant /= e;
        if (creer && ::mkdirat(dossier.get(), e.c_str(), 0777) != 0 && errno != EEXIST)
            throw Erreur::systeme("création de " + courant.string(), errno);
        Descripteur sous(::openat(dossier.get(), e.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!sous.valide()) {
            if (!creer && (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)) return Descripteur();
            throw Erreur::systeme("ouverture de " + courant.string(), errno);
        }
        dossier = std::move(sous);
    }
    return dossier;
}

// The digest of the regular file of exactly `octets` bytes at the
// destination (not a link), or nothing when none lies there.
std::optional<std::string> empreinte_en_place(const Destination& d, std::uint64_t octets, mode_t mode) {
    const Descripteur dossier = ouvrir_parent(d, false);
    if (!dossier.valide()) return std::nullopt;
    Descripteur fd(::openat(dossier.get(), d.nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valide()) {
        if (errno == ENOENT || errno == ELOOP) return std::nullopt;
        throw Erreur::systeme("lecture de " + d.chemin.string(), errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw Erreur::systeme("lecture de " + d.chemin.string(), errno);
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != octets) return std::nullopt;
    const std::string empreinte = hacher(fd.get(), -1, nullptr, {}, "lecture de " + d.chemin.string());
    // An earlier build installed programs without their execute bit.
    if ((info.st_mode & 07777) != mode) ::fchmod(fd.get(), mode);
    return empreinte;
}

void synchroniser(int fd, const fs::path& chemin) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) throw Erreur::systeme("écriture de " + chemin.string(), errno);
    }
}

// Creates the destination's temporary copy afresh (a leftover of an
// interrupted installation, or anything planted under that name, goes).
Descripteur creer_provisoire(const Descripteur& dossier, const Destination& d, mode_t mode) {
    const std::string nom = d.nom_provisoire();
    ::unlinkat(dossier.get(), nom.c_str(), 0);
    Descripteur fd(::openat(dossier.get(), nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valide() || ::fchmod(fd.get(), mode) != 0) throw Erreur::systeme("écriture de " + d.provisoire().string(), errno);
    return fd;
}

void supprimer_provisoire(const Destination& d) {
    const Descripteur dossier = ouvrir_parent(d, false);
    if (dossier.valide()) ::unlinkat(dossier.get(), d.nom_provisoire().c_str(), 0);
}

// Copies `source` into the temporary copy, flushes it and checks its digest.
void copier_verifie(const Descripteur& dossier, const Destination& d, const fs::path& source, const std::string& attendu,
                    mode_t mode, CompteurProgression* compteur, const std::string& chemin, const std::string& refus) {
    Descripteur fd = creer_provisoire(dossier, d, mode);
    const std::string empreinte = empreinte_et_copie(source, fd.get(), compteur, chemin);
    synchroniser(fd.get(), d.provisoire());
    if (fd.fermer() != 0) throw Erreur::systeme("écriture de " + d.provisoire().string(), errno);
    if (empreinte != attendu) throw Erreur(refus);
}

void renommer_provisoire(const Descripteur& dossier, const Destination& d) {
    if (::renameat(dossier.get(), d.nom_provisoire().c_str(), dossier.get(), d.nom.c_str()) != 0)
        throw Erreur::systeme("mise en place de " + d.chemin.string(), errno);
    ::fsync(dossier.get());
}

struct APlacer {
    std::string chemin;
    Destination destination;
    fs::path source;  // move mode: the verified file of the package folder
    std::string attendu;
    mode_t mode;
};

void deplacer(const APlacer& a) {
    const std::string& chemin = a.chemin;
    const auto echec = [&](int numero) { return Erreur::systeme("mise en place de " + a.destination.chemin.string(), numero); };
    const Descripteur dossier = ouvrir_parent(a.destination, true);
    {
        const Descripteur source(::open(a.source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!source.valide() || ::fchmod(source.get(), a.mode) != 0) throw echec(errno);
    }
    if (::renameat(AT_FDCWD, a.source.c_str(), dossier.get(), a.destination.nom.c_str()) == 0) {
        ::fsync(dossier.get());
        return;
    }
    // Another volume: the same verified temporary copy as an update
    // package, so that a crash never leaves a half-written destination.
    try {
        copier_verifie(dossier, a.destination, a.source, a.attendu, a.mode, nullptr, chemin,
                       chemin + " ne correspond pas à son empreinte : le fichier téléchargé est abîmé, il sera retéléchargé.");
        renommer_provisoire(dossier, a.destination);
    } catch (const Erreur& e) {
        ::unlinkat(dossier.get(), a.destination.nom_provisoire().c_str(), 0);
        throw e.avec_contexte("mise en place de " + a.destination.chemin.string());
    }
    ::unlink(a.source.c_str());
}

mode_t mode_installe(const std::string& chemin) { return elements_de(chemin).front() == "outils" ? 0755 : 0644; }

void etape() {
    if (point_d_arret_installation) point_d_arret_installation();
}

void supprimer_a_cote(const Destination& d, std::string_view suffixe) {
    const Descripteur dossier = ouvrir_parent(d, false);
    if (dossier.valide()) ::unlinkat(dossier.get(), (d.nom + std::string(suffixe)).c_str(), 0);
}

// The replaced file stays reachable under its ".maj-ancien" name until the
// whole installation is in place (a second link, not a copy).
void garder_ancien(const Descripteur& dossier, const Destination& d) {
    const std::string ancien = d.nom + std::string(suffixe_ancien_maj);
    ::unlinkat(dossier.get(), ancien.c_str(), 0);
    if (::linkat(dossier.get(), d.nom.c_str(), dossier.get(), ancien.c_str(), 0) != 0 && errno != ENOENT)
        throw Erreur::systeme("mise en place de " + d.chemin.string(), errno);
    ::fsync(dossier.get());
}

std::uint64_t secondes_maintenant() {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return s.count() < 0 ? 0 : static_cast<std::uint64_t>(s.count());
}

void ajouter_au_journal(const fs::path& donnees, const Installation& installation) {
    const fs::path journal = donnees / nom_journal_installations;
    const std::string ligne = ecrire_installation(installation).dump() + "\n";
    std::error_code ec;
    fs::create_directories(donnees, ec);  // a package of outils/ alone never made it
    Descripteur fd(::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valide()) throw Erreur::systeme("écriture de " + journal.string(), errno);
    ecrire_tout(fd.get(), octets_de(ligne), journal);
    synchroniser(fd.get(), journal);
    if (fd.fermer() != 0) throw Erreur::systeme("écriture de " + journal.string(), errno);
}

bool existe_a(const Destination& d) {
    const Descripteur dossier = ouvrir_parent(d, false);
    struct stat info {};
    return dossier.valide() && ::fstatat(dossier.get(), d.nom.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool deja_en_place(const Destination& d, const FichierEnCours& f) {
    std::error_code ec;
    const auto taille = fs::file_size(d.chemin, ec);
    return !ec && empreinte_en_place(d, taille, mode_installe(f.chemin)) == f.attendu;
}

// Every temporary copy and kept replaced file of the record goes.
void nettoyer_en_cours(const EnCours& e) {
    for (const auto& f : e.fichiers) {
        const Destination d = destination_de(e.racines, f.chemin);
        supprimer_a_cote(d, suffixe_provisoire_maj);
        supprimer_a_cote(d, suffixe_ancien_maj);
    }
}

// The last line of the installation log, when it reads as one.
std::optional<Installation> derniere_installation(const fs::path& donnees) {
    std::ifstream f(donnees / nom_journal_installations);
    std::string ligne, derniere;
    while (std::getline(f, ligne))
        if (!ligne.empty()) derniere = ligne;
    return lire_installation(derniere);
}

// Whether every file is in place or its verified copy still waits.
bool terminable(const EnCours& e) {
    for (const auto& f : e.fichiers) {
        const Destination d = destination_de(e.racines, f.chemin);
        if (deja_en_place(d, f)) continue;
        try {
            const fs::path attente = e.mode == ModeInstallation::copie ? d.provisoire() : f.source;
            if (empreinte_et_copie(attente, -1, nullptr, f.chemin) != f.attendu) return false;
        } catch (const Erreur&) {
            return false;
        }
    }
    return true;
}

// The renames that had not been made, then the log and the kept manifest.
void terminer(const EnCours& e) {
    for (const auto& f : e.fichiers) {
        const Destination d = destination_de(e.racines, f.chemin);
        if (deja_en_place(d, f)) continue;
        if (e.mode == ModeInstallation::copie) {
            const Descripteur parent = ouvrir_parent(d, false);
            if (!parent.valide()) throw Erreur::systeme("mise en place de " + d.chemin.string(), ENOENT);
            renommer_provisoire(parent, d);
        } else {
            deplacer({f.chemin, d, f.source, f.attendu, mode_installe(f.chemin)});
        }
    }
    nettoyer_en_cours(e);
    // A kill after the bookkeeping, or halfway through it, must not log the installation twice.
    std::error_code ec;
    if (fs::exists(dossier_paquet_installe(e.racines.donnees, e.manifeste) / nom_manifeste, ec)) return;
    const Manifeste m = lire_manifeste(e.manifeste);
    std::uint64_t octets = 0;
    for (const auto& f : m.fichiers)
        octets = f.octets > std::numeric_limits<std::uint64_t>::max() - octets ? std::numeric_limits<std::uint64_t>::max()
                                                                                : octets + f.octets;
    const auto derniere = derniere_installation(e.racines.donnees);
    if (!derniere || derniere->nom != m.nom || derniere->version != m.version)
        ajouter_au_journal(e.racines.donnees, {secondes_maintenant(), m.nom, m.version, e.fichiers.size(), octets});
    garder_manifeste_installe(e.racines.donnees, e.manifeste, e.signature);
}

// Each replaced file back in its place, each added one removed.
void annuler(const EnCours& e) {
    for (const auto& f : e.fichiers) {
        const Destination d = destination_de(e.racines, f.chemin);
        const Descripteur parent = ouvrir_parent(d, false);
        if (!parent.valide()) continue;
        const std::string ancien = d.nom + std::string(suffixe_ancien_maj);
        if (::renameat(parent.get(), ancien.c_str(), parent.get(), d.nom.c_str()) == 0) {
            ::fsync(parent.get());
        } else if (!f.existait) {
            ::unlinkat(parent.get(), d.nom.c_str(), 0);
        }
    }
    nettoyer_en_cours(e);
}

// The record under `donnees` acted on and removed, the installation lock held.
void reprendre_sous_verrou(const fs::path& donnees);

}  // namespace

nlohmann::ordered_json ecrire_installation(const Installation& i) {
    return {{"le", i.le}, {"nom", i.nom}, {"version", i.version}, {"fichiers", i.fichiers}, {"octets", i.octets}};
}

std::optional<Installation> lire_installation(std::string_view ligne) {
    try {
        const nlohmann::json v = lire_json_strict(ligne);
        if (!v.is_object()) return std::nullopt;
        const auto entier = [&](const char* cle) -> std::optional<std::uint64_t> {
            const auto it = v.find(cle);
            if (it == v.end() || !it->is_number_unsigned()) return std::nullopt;
            return it->get<std::uint64_t>();
        };
        const auto texte = [&](const char* cle) -> std::optional<std::string> {
            const auto it = v.find(cle);
            if (it == v.end() || !it->is_string()) return std::nullopt;
            return it->get<std::string>();
        };
        const auto le = entier("le"), fichiers = entier("fichiers"), octets = entier("octets");
        auto nom = texte("nom"), version = texte("version");
        if (!le || !fichiers || !octets || !nom || !version) return std::nullopt;
        return Installation{*le, std::move(*nom), std::move(*version), *fichiers, *octets};
    } catch (const Erreur&) {
        return std::nullopt;
    }
}

void CompteurProgression::ajouter(const std::string& chemin, std::uint64_t octets) {
    fait_ += octets;
    if (fait_ != total_ && fait_ - dernier_ <= ecart_rapports) return;
    dernier_ = fait_;
    if (rapport_) rapport_(chemin, fait_, total_);
}

std::string empreinte_et_copie(const fs::path& source, int destination, CompteurProgression* compteur,
                               const std::string& chemin) {
    const std::string contexte = "lecture de " + source.string();
    // Never waits on a FIFO put in a package's place.
    Descripteur fd(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valide()) throw Erreur::systeme(contexte, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw Erreur::systeme(contexte, errno);
    if (!S_ISREG(info.st_mode))
        throw message_bilingue("ce n'est pas un fichier ordinaire", "not a regular file").avec_contexte(contexte);
    return hacher(fd.get(), destination, compteur, chemin, contexte);
}

Installation installer_paquet(const RacinesPaquet& racines, const fs::path& dossier, const Progression& progression,
                              const EditeursDeConfiance& editeurs, ModeInstallation mode,
                              const std::optional<EmpreintesConnues>& empreintes) {
    const std::lock_guard une_a_la_fois(verrou_installations());
    // One cut short on a card that was away at start-up is put right first.
    reprendre_sous_verrou(racines.donnees);
    const PaquetExamine examen = examiner_paquet(racines, dossier, editeurs);
    if (editeurs.empty() && examen.signature == EtatSignature::invalide) throw sans_editeur_de_confiance();
    if (examen.probleme) throw Erreur(*examen.probleme);
    if (examen.signature != EtatSignature::valide)
        throw Erreur("Paquet non signé : rien ne garantit son origine, il est refusé.");

    CompteurProgression compteur(examen.octets, progression);
    std::vector<APlacer> liste;
    // Written before the first temporary copy: a kill from here on leaves a
    // record that the next start-up reads (reprendre_installation).
    EnCours en_cours{false, racines, mode, examen.octets_manifeste, examen.octets_signature, {}};
    for (const FichierPaquet& f : examen.manifeste.fichiers)
        en_cours.fichiers.push_back({f.chemin, minuscules_ascii(f.sha256), f.octets, {}, false});
    if (mode == ModeInstallation::copie) ecrire_en_cours(en_cours);
    etape();
    try {
        for (const FichierPaquet& f : examen.manifeste.fichiers) {
            APlacer a{f.chemin, destination_de(racines, f.chemin), dossier / f.chemin, minuscules_ascii(f.sha256),
                      mode_installe(f.chemin)};
            if (empreinte_en_place(a.destination, f.octets, a.mode) == a.attendu) {
                compteur.ajouter(f.chemin, f.octets);
                continue;
            }
            const Descripteur parent = ouvrir_parent(a.destination, true);
            if (mode == ModeInstallation::copie) {
                liste.push_back(a);
                copier_verifie(parent, a.destination, a.source, a.attendu, a.mode, &compteur, f.chemin,
                               f.chemin + " ne correspond pas à son empreinte : le paquet est abîmé ou a été modifié.");
                etape();
                continue;
            }
            const auto connue = empreintes ? empreintes->find(f.chemin) : EmpreintesConnues::const_iterator{};
            if (empreintes && connue != empreintes->end() && minuscules_ascii(connue->second) == a.attendu) {
                compteur.ajouter(f.chemin, f.octets);
            } else if (empreinte_et_copie(a.source, -1, &compteur, f.chemin) != a.attendu) {
                ::unlink(a.source.c_str());
                throw Erreur(f.chemin +
                             " ne correspond pas à son empreinte : le fichier téléchargé est abîmé, il sera retéléchargé.");
            }
            liste.push_back(std::move(a));
        }
    } catch (...) {
        if (mode == ModeInstallation::copie) {
            for (const APlacer& a : liste) supprimer_provisoire(a.destination);
            std::error_code ec;
            fs::remove(chemin_en_cours(racines.donnees), ec);
        }
        throw;
    }

    // Every file is verified: the record now names the ones to place, so
    // that a start-up finishes or rolls back what the renames began.
    en_cours.mise_en_place = true;
    en_cours.fichiers.clear();
    for (const APlacer& a : liste)
        en_cours.fichiers.push_back({a.chemin, a.attendu, 0, a.source, existe_a(a.destination)});
    ecrire_en_cours(en_cours);
    etape();
    try {
        for (const APlacer& a : liste) {
            const Descripteur parent = ouvrir_parent(a.destination, mode == ModeInstallation::deplacement);
            if (!parent.valide()) throw Erreur::systeme("mise en place de " + a.destination.chemin.string(), ENOENT);
            garder_ancien(parent, a.destination);
            etape();
            if (mode == ModeInstallation::copie) renommer_provisoire(parent, a.destination);
            else deplacer(a);
            etape();
        }
    } catch (const Erreur&) {
        // Half the files new and half old is no state to leave.
        annuler(en_cours);
        std::error_code ec;
        fs::remove(chemin_en_cours(racines.donnees), ec);
        throw;
    }
    for (const APlacer& a : liste) supprimer_a_cote(a.destination, suffixe_ancien_maj);

    const Installation installation{secondes_maintenant(), examen.manifeste.nom, examen.manifeste.version,
                                    liste.size(), examen.octets};
    // The files are in place: what follows is bookkeeping, and its failure
    // must not make the caller think nothing was installed.
    try {
        ajouter_au_journal(racines.donnees, installation);
    } catch (const Erreur& e) {
        std::cerr << "installation non inscrite dans " << nom_journal_installations << " : " << e.what() << "\n";
    }
    try {
        garder_manifeste_installe(racines.donnees, examen.octets_manifeste, examen.octets_signature);
    } catch (const Erreur& e) {
        std::cerr << "manifeste du paquet installé non gardé : " << e.what() << "\n";
    }
    etape();
    std::error_code ec;
    fs::remove(chemin_en_cours(racines.donnees), ec);
    return installation;
}

void (*point_d_arret_installation)() = nullptr;

void reprendre_installation(const fs::path& donnees) {
    const std::lock_guard une_a_la_fois(verrou_installations());
    reprendre_sous_verrou(donnees);
}

namespace {

void reprendre_sous_verrou(const fs::path& donnees) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(chemin_en_cours(donnees), ec))) return;
    try {
        const EnCours e = lire_en_cours(donnees);
        // A record names the data folder it lies in; one naming another is
        // not this installation's and moves nothing.
        if (fs::weakly_canonical(e.racines.donnees, ec) != fs::weakly_canonical(donnees, ec))
            throw Erreur("enregistrement d'installation d'un autre dossier : " +
                         extrait_pour_message(e.racines.donnees.string()));
        if (!e.mise_en_place) {
            nettoyer_en_cours(e);  // nothing at a destination had changed
        } else if (terminable(e)) {
            terminer(e);
            std::cerr << "installation interrompue de " << e.racines.donnees << " terminée au démarrage\n";
        } else {
            annuler(e);
            std::cerr << "installation interrompue de " << e.racines.donnees << " annulée au démarrage\n";
        }
    } catch (const Erreur& err) {
        std::cerr << "installation interrompue non reprise : " << err.what() << "\n";
    }
    fs::remove(chemin_en_cours(donnees), ec);
}

}  // namespace

}  // namespace tarvik::app

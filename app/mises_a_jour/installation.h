// Installing a package: every listed file verified by its SHA-256 before
// any destination changes, then put in place by renames, the installation
// appended to mises-a-jour.jsonl and the verified manifest kept under
// paquets-installes. Update packages are copied from their folder; packs
// already downloaded are verified where they lie and moved.
//
// Destinations are reached from their root without following a link below
// it, so a link planted in the data folder cannot redirect a write. One
// installation runs at a time in the whole program: a second one waits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/mises_a_jour/installation_en_cours.h"
#include "app/mises_a_jour/paquet.h"

namespace tarvik::app {

inline constexpr std::string_view nom_journal_installations = "mises-a-jour.jsonl";
inline constexpr std::string_view suffixe_provisoire_maj = ".maj-provisoire";
// The replaced file, kept beside its destination until the installation is
// complete, so that one cut short can be rolled back.
inline constexpr std::string_view suffixe_ancien_maj = ".maj-ancien";

// One completed installation, as returned and as logged.
struct Installation {
    std::uint64_t le = 0;  // seconds since 1970 when the files were in place
    std::string nom;
    std::string version;
    std::uint64_t fichiers = 0;  // files written; those found up to date do not count
    std::uint64_t octets = 0;    // every listed size, up-to-date files included
    bool operator==(const Installation&) const = default;
};

// Keys le, nom, version, fichiers, octets; the log line is its compact dump.
nlohmann::ordered_json ecrire_installation(const Installation& installation);
// One log line back, or nothing when it is not such a record.
std::optional<Installation> lire_installation(std::string_view ligne);

// (chemin of the current file, bytes done, bytes in total).
using Progression = std::function<void(const std::string&, std::uint64_t, std::uint64_t)>;

// The running count of one installation across all its files: a report
// when the count reaches the total or has grown by 16 MiB since the last.
class CompteurProgression {
public:
    CompteurProgression(std::uint64_t total, Progression rapport) : total_(total), rapport_(std::move(rapport)) {}
    void ajouter(const std::string& chemin, std::uint64_t octets);
    std::uint64_t fait() const { return fait_; }

private:
    std::uint64_t total_;
    std::uint64_t fait_ = 0;
    std::uint64_t dernier_ = 0;
    Progression rapport_;
};

// Reads `source` in 1 MiB blocks, hashing each and writing it to the open
// file `destination` when that is not -1, and counts each block under
// `chemin` when `compteur` is given. The digest in lower-case hexadecimal.
// Throws "lecture de <source>" when it cannot be opened (or is not a
// regular file), the system's reason when a read or write fails.
std::string empreinte_et_copie(const fs::path& source, int destination, CompteurProgression* compteur,
                               const std::string& chemin);


// From a file's chemin to the SHA-256 already computed for it while it was downloaded.
using EmpreintesConnues = std::map<std::string, std::string>;

// Examines `dossier` (lire_manifeste_paquet), refuses a problem or a
// signature that is not valid, then installs. Throws Erreur with the
// sentence to show; until the renames begin nothing at a destination has
// changed and no temporary copy remains. Once files are in place, a log or
// kept-manifest failure is one line on the standard error, not a failure.
Installation installer_paquet(const RacinesPaquet& racines, const fs::path& dossier, const Progression& progression,
                              const EditeursDeConfiance& editeurs, ModeInstallation mode,
                              const std::optional<EmpreintesConnues>& empreintes = std::nullopt);

// At start-up, an installation that a kill or a power cut left under way in
// `donnees`: one stopped before its renames loses its temporary copies; one
// stopped among them is finished when every file it was placing is still
// there and verifies (logged and kept as if it had not stopped), and rolled
// back to the replaced files otherwise. The record goes in every case; an
// unreadable one is removed. Failures are lines on the standard error.
void reprendre_installation(const fs::path& donnees);

// Called at each step where a kill could cut an installation short, for
// the tests that kill it there; nothing outside tests sets it.
extern void (*point_d_arret_installation)();

}  // namespace tarvik::app

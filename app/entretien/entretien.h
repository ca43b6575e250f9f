// The protection pass over existing personal data: once the vault's key is
// loaded, a background thread moves personal documents out of the common
// library index into the encrypted personal base, erases extraction
// leftovers, and encrypts in place the personal files, the received files
// and the radio recordings still in clear. Each step leaves what an earlier
// pass did, so it runs again harmlessly at every start, unlock or restore.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/bibliotheque/etat_import.h"
#include "app/chemins/chemins.h"
#include "app/coffre/coffre.h"
#include "app/commandes/etats.h"

namespace tarvik::app {

struct ContexteEntretien {
    Cle32 cle;  // a copy of the master key, wiped with the context
    Chemins chemins;
    std::shared_ptr<Coffre> coffre;
    std::shared_ptr<EtatImport> import;  // absent in a core without personal documents
};

// Starts the pass on a thread of its own and returns at once. Nothing is
// started while the key is not loaded, while a pass runs (two passes would
// share the same temporary files) or while a PauseEntretien holds it off.
// True when a pass was started.
bool lancer_entretien_donnees(const Etats& etats);
bool lancer_entretien_donnees(const std::shared_ptr<Coffre>& coffre, const Chemins& chemins,
                              std::shared_ptr<EtatImport> import = nullptr);

// The pass itself, on the calling thread. The launcher has already marked
// the vault's migration state as running.
void migrer_donnees_personnelles(ContexteEntretien contexte);

// Encrypts in place every plain file of `fichiers_du_dossier`; the number
// newly encrypted, or the first error.
std::uint64_t chiffrer_dossier(const std::filesystem::path& dossier, const Cle32& cle);
// The folder's regular files (not recursive, links left out), sorted; an
// interrupted encryption's "<name>.chiffrement" stands for "<name>".
std::vector<std::filesystem::path> fichiers_du_dossier(const std::filesystem::path& dossier);

// Holds the pass off while personal files are erased or replaced: asks a
// running pass to stop at its next document or file, waits for its end,
// and keeps new passes from starting until destroyed.
class PauseEntretien {
public:
    explicit PauseEntretien(Coffre& coffre);
    ~PauseEntretien();
    PauseEntretien(const PauseEntretien&) = delete;
    PauseEntretien& operator=(const PauseEntretien&) = delete;

private:
    Coffre& coffre_;
    bool deja_suspendue_;
};

// Waits until no pass runs (tests, and callers that read its outcome).
void attendre_entretien_donnees(Coffre& coffre);

// The program's exit: a running pass stops at its next document or file,
// this waits for its end, and no pass starts again. The pass's thread is
// detached: left running, it would outlive the objects it reads.
void arreter_entretien_donnees(Coffre& coffre);

}  // namespace tarvik::app

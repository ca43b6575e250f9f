// Fuzz target of a paper's page upload as the web view (or anything
// speaking to the command layer) could send it: any bytes are read as the
// framed body, and when the framing holds, the page and its thumbnail go
// through the checks and the insert of a household database in memory.
// What the reading promises is checked: page and thumbnail lie inside the
// body, and a stored page reads back byte for byte. A refusal (Erreur) is
// an answer; anything else escaping, or a broken promise, aborts.
//
// Seeds in corpus/envoi_page: uploads framed by hand around a PNG and a
// PDF made by real tools, and the refusals the command tests cover.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/foyer/envoi_page.h"
#include "moteur/commun/erreur.h"
#include "moteur/base/sqlite.h"
#include "moteur/foyer/papiers.h"

namespace {

void exiger(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tarvik::app::Octets corps(data, data + size);
    tarvik::app::EnvoiPage envoi;
    try {
        envoi = tarvik::app::lire_envoi_page(corps);
    } catch (const tarvik::Erreur&) {
        return 0;
    }
    const auto* debut = corps.data();
    const auto* fin = corps.data() + corps.size();
    exiger(envoi.page.size() + envoi.miniature.size() <= corps.size());
    exiger(envoi.page.empty() || (envoi.page.data() >= debut && envoi.page.data() + envoi.page.size() <= fin));
    exiger(envoi.miniature.empty() || (envoi.miniature.data() >= debut && envoi.miniature.data() + envoi.miniature.size() == fin));

    static auto base = [] {
        // The two tables as the household schema has them, without the rest.
        auto c = tarvik::base::Connexion::ouvrir(":memory:", tarvik::base::Connexion::Acces::lecture_ecriture_creation);
        c.executer("CREATE TABLE papiers (id INTEGER PRIMARY KEY, intitule TEXT NOT NULL);"
                   "CREATE TABLE papiers_images (id INTEGER PRIMARY KEY, papier_id INTEGER NOT NULL REFERENCES papiers(id) "
                   "ON DELETE CASCADE, rang INTEGER NOT NULL, image BLOB NOT NULL, miniature BLOB NOT NULL, "
                   "type_mime TEXT NOT NULL DEFAULT 'image/jpeg');"
                   "INSERT INTO papiers (id, intitule) VALUES (1, 'Passeport')");
        return c;
    }();
    try {
        const auto id = tarvik::foyer::ajouter_image_papier(base, envoi.papier_id, envoi.page, envoi.miniature);
        const auto relue = tarvik::foyer::lire_image_papier(base, id, tarvik::foyer::ColonnePage::image);
        exiger(std::equal(relue.begin(), relue.end(), envoi.page.begin(), envoi.page.end()));
        tarvik::foyer::supprimer_fichier_papier(base, id);
    } catch (const tarvik::Erreur&) {
    }
    return 0;
}

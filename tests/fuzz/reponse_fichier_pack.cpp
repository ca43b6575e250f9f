// What the pack server answers for one file beyond its bytes: the value of
// a Content-Range header (the text before a NUL byte), whose first byte
// must print back as the start of the range; and a compressed copy (what
// follows), expanded with the announced size as a cap, which must never
// write more than the cap nor report another size than it wrote.
#include <string>

#include "app/packs/copie_zst.h"
#include "app/packs/serveur_packs.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const auto [plage, copie] = fuzz::couper(fuzz::texte(donnees, taille), '\0');
    if (const auto debut = debut_plage_contenu(plage)) {
        const std::string attendu = std::to_string(*debut) + "-";
        if (std::string(plage).find(attendu) == std::string::npos) fuzz::defaut("premier octet qui n'est pas dans la plage");
    }
    constexpr std::uint64_t plafond = 1 << 20;
    const fs::path source = fuzz::ecrire("copie.zst", {reinterpret_cast<const std::uint8_t*>(copie.data()), copie.size()});
    const fs::path sortie = fuzz::dossier_prive() / "copie.decomp";
    try {
        const CopieExpansee e = expanser_copie_zst(source, sortie, plafond, [] { return false; });
        if (e.octets > plafond) fuzz::defaut("plafond dépassé");
        if (fs::file_size(sortie) != e.octets) fuzz::defaut("taille écrite autre que celle annoncée");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}

// The station driven from the shell through tarvik-commande, as the
// interface drives it: connect to the simulated base, send a text, a status
// and an SOS, connect again, disconnect. The records in radio/messages.jsonl
// are read back by python3-cryptography with the test vault's key.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/coffre/coffre.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tarvik::test::guillemets;

tarvik::test::Sortie commande(const fs::path& racine, const std::string& suite) {
    return tarvik::test::lancer(tarvik::test::programme_commande() + " --racine " + guillemets(racine.string()) + " " +
                                suite + " 2>/dev/null");
}

constexpr const char* relecture = R"(import json, sys
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
cle = AESGCM(HKDF(hashes.SHA256(), 32, b"tarvik", b"tarvik-fichiers-v1").derive(bytes.fromhex(sys.argv[1])))
d = open(sys.argv[2], "rb").read()
assert d[:17] == b"TARVIK-CHIFFRE-1\n", d[:17]
texte = cle.decrypt(d[17:29], d[29:], d[:17]).decode("utf-8")
cles = ["id", "le_ms", "de", "vers", "genre", "texte", "position", "etat", "erreur", "question", "reponse", "snr",
        "numero", "lu", "recu_par"]
etats = ["en-attente", "emis", "remis", "lu", "non-remis", "non-emis", "recu"]
lignes = texte.split("\n")
assert lignes[-1] == "", "one record a line, each ended"
vus = []
for ligne in lignes[:-1]:
    paires = json.loads(ligne, object_pairs_hook=list)
    assert [k for k, _ in paires] == cles, paires
    m = dict(paires)
    # The compact form, byte for byte.
    assert json.dumps(m, separators=(",", ":"), ensure_ascii=False) == ligne, ligne
    assert m["etat"] in etats, ligne
    if m["etat"] == "recu":
        continue  # what the simulated base answered
    # The base may already have acknowledged a group message.
    assert m["lu"] is True and all(type(n) is int for n in m["recu_par"]), ligne
    assert m["erreur"] is None and m["question"] is None and m["reponse"] is None and m["snr"] is None, ligne
    assert m["vers"] == 4294967295, ligne
    vus.append(m)
assert len(vus) == 3, texte
assert vus[0]["id"] < vus[1]["id"] < vus[2]["id"]
# 0 until the module has told its node, then that node.
assert len({m["de"] for m in vus} - {0}) <= 1
assert type(vus[0]["numero"]) is int
for m, (genre, t, numero, position) in zip(vus, [("texte", "Bonjour la base", vus[0]["numero"], None),
                                                 ("statut", "Tout va bien", None, [48.8566, 2.3522]),
                                                 ("sos", "Besoin de soins", None, [48.8566, 2.3522])]):
    assert (m["genre"], m["texte"], m["numero"], m["position"]) == (genre, t, numero, position), m
print("ok")
)";

TEST(PosteRadioCommande, TheSimulatedBaseGetsTheMessagesAndTheFilesHoldTheRecords) {
    tarvik::test::exiger_python_cryptography();
    tarvik::test::DossierTemporaire racine;
    const fs::path donnees = racine / "donnees";
    // The test vault: its key in a key file.
    std::array<std::uint8_t, 32> cle{};
    std::string hex;
    for (std::size_t i = 0; i < cle.size(); ++i) {
        cle[i] = static_cast<std::uint8_t>(0x40 + i);
        hex += "0123456789abcdef"[cle[i] >> 4];
        hex += "0123456789abcdef"[cle[i] & 15];
    }
    racine.ecrire("donnees/coffre.cle", std::string(reinterpret_cast<const char*>(cle.data()), cle.size()));
    ecrire_coffre(donnees, Enregistre{1, "00112233445566ff", Scelle{ModeProtection::fichier, {}, 0, 0, {}}, {}, {}});

    const auto lus = commande(racine.chemin(), "lire_parametres '{}'");
    ASSERT_EQ(lus.code, 0) << lus.texte;
    json parametres = json::parse(lus.texte);
    parametres["messagerie"]["port"] = "simulation";
    parametres["messagerie"]["latitude"] = 48.8566;
    parametres["messagerie"]["longitude"] = 2.3522;

    const auto envoi = commande(
        racine.chemin(),
        "enregistrer_parametres " + guillemets(json{{"valeur", parametres}}.dump()) + " connecter_radio '{}' " +
            "envoyer_texte_radio " + guillemets(R"({"texte": "  Bonjour la base\n"})") + " envoyer_statut_radio '{\"code\": 1}' " +
            "envoyer_sos_radio '{\"code\": 6}' connecter_radio '{}'");
    EXPECT_EQ(envoi.texte, "null\nnull\nnull\nnull\nnull\nLe poste radio est déjà connecté.\n");
    EXPECT_EQ(envoi.code, 1);
    EXPECT_FALSE(fs::exists(donnees / "radio/poste-maintenu")) << "the simulated base leaves no marker";

    const auto script = racine.ecrire("relire.py", relecture);
    const auto relu = tarvik::test::lancer(tarvik::test::programme_python() + " " + guillemets(script.string()) +
                                           " " + hex + " " + guillemets((donnees / "radio/messages.jsonl").string()) +
                                           " 2>&1");
    EXPECT_EQ(relu.texte, "ok\n");
    EXPECT_EQ(relu.code, 0);

    racine.ecrire("donnees/radio/poste-maintenu", "");
    const auto arret = commande(racine.chemin(), "deconnecter_radio '{}'");
    EXPECT_EQ(arret.texte, "null\n");
    EXPECT_EQ(arret.code, 0);
    EXPECT_FALSE(fs::exists(donnees / "radio/poste-maintenu")) << "a stale marker goes with the disconnection";
}

}  // namespace
}  // namespace tarvik::app

// The station driven from the shell through tarvik-commande, as the
// interface drives it: connect to the simulated base, send a text, a status
// and an SOS, connect again, disconnect. The records in radio/messages.jsonl
// are read back by python3-cryptography with the test vault's key. A run
// killed while it sets a module on a serial line, and the next run.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sstream>

#include "app/coffre/coffre.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/radio/meshtastic/module_sur_pty.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tarvik::test::guillemets;

// Runs the real program as a child process on a throwaway root, then checks what it prints, its
// exit code and the files it leaves. Commands that need the same station share one command line,
// since a station lives no longer than its process; what must outlast it goes through the files
// under donnees. preparer_coffre comes before the first run, because the Python script needs its
// key to open the message file. The runner drops stderr, so the sentences compared here are those
// printed on stdout.
tarvik::test::Sortie commande(const fs::path& racine, const std::string& suite) {
    return tarvik::test::lancer(tarvik::test::programme_commande() + " --racine " + guillemets(racine.string()) + " " +
                                suite + " 2>/dev/null");
}

// Reads the file without the C++ code, so a mistake shared by its writer and reader cannot pass.
// The file is a 17-byte header line, a 12-byte nonce, then the AES-GCM ciphertext with its tag;
// the header is also the associated data, so changing it makes decrypt throw. The pairs are read
// as lists because the order of the keys is checked too. It prints ok only when each assertion
// held.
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

// The test vault: its key in a key file; gives the key in hex.
std::string preparer_coffre(tarvik::test::DossierTemporaire& racine) {
    std::array<std::uint8_t, 32> cle{};
    std::string hex;
    for (std::size_t i = 0; i < cle.size(); ++i) {
        // Bytes 0x40 to 0x5f, each written as two hex digits, high half first: 0x4a gives '4' then
        // 'a'.
        cle[i] = static_cast<std::uint8_t>(0x40 + i);
        hex += "0123456789abcdef"[cle[i] >> 4];
        hex += "0123456789abcdef"[cle[i] & 15];
    }
    racine.ecrire("donnees/coffre.cle", std::string(reinterpret_cast<const char*>(cle.data()), cle.size()));
    ecrire_coffre(racine / "donnees", Enregistre{1, "00112233445566ff", Scelle{ModeProtection::fichier, {}, 0, 0, {}}, {}, {}});
    return hex;
}

TEST(PosteRadioCommande, TheSimulatedBaseGetsTheMessagesAndTheFilesHoldTheRecords) {
    tarvik::test::exiger_python_cryptography();
    tarvik::test::DossierTemporaire racine;
    const fs::path donnees = racine / "donnees";
    const std::string hex = preparer_coffre(racine);

    const auto lus = commande(racine.chemin(), "lire_parametres '{}'");
    ASSERT_EQ(lus.code, 0) << lus.texte;
    // Starts from the settings the program itself gives, since the whole object is sent back and
    // not just the changed fields.
    json parametres = json::parse(lus.texte);
    parametres["messagerie"]["port"] = "simulation";
    // The status and the SOS must carry this position in their records, and the text must carry
    // none.
    parametres["messagerie"]["latitude"] = 48.8566;
    parametres["messagerie"]["longitude"] = 2.3522;

    // One run for six commands: the second connection can only be refused while the first is still
    // up in the same process. The blanks and the line end around the text must be gone from its
    // record.
    const auto envoi = commande(
        racine.chemin(),
        "enregistrer_parametres " + guillemets(json{{"valeur", parametres}}.dump()) + " connecter_radio '{}' " +
            "envoyer_texte_radio " + guillemets(R"({"texte": "  Bonjour la base\n"})") + " envoyer_statut_radio '{\"code\": 1}' " +
            "envoyer_sos_radio '{\"code\": 6}' connecter_radio '{}'");
    // Five commands give null; the sixth gives its error sentence and makes the exit code 1.
    EXPECT_EQ(envoi.texte, "null\nnull\nnull\nnull\nnull\nLe poste radio est déjà connecté.\n");
    EXPECT_EQ(envoi.code, 1);
    EXPECT_FALSE(fs::exists(donnees / "radio/poste-maintenu")) << "the simulated base leaves no marker";

    const auto script = racine.ecrire("relire.py", relecture);
    // stderr joins stdout here, so a failed assertion shows its traceback in the compared text.
    const auto relu = tarvik::test::lancer(tarvik::test::programme_python() + " " + guillemets(script.string()) +
                                           " " + hex + " " + guillemets((donnees / "radio/messages.jsonl").string()) +
                                           " 2>&1");
    EXPECT_EQ(relu.texte, "ok\n");
    EXPECT_EQ(relu.code, 0);

    // Planted by hand, as the simulated base makes none. This run starts no station, so the
    // disconnection has to remove the file without one.
    racine.ecrire("donnees/radio/poste-maintenu", "");
    const auto arret = commande(racine.chemin(), "deconnecter_radio '{}'");
    EXPECT_EQ(arret.texte, "null\n");
    EXPECT_EQ(arret.code, 0);
    EXPECT_FALSE(fs::exists(donnees / "radio/poste-maintenu")) << "a stale marker goes with the disconnection";
}

TEST(PosteRadioCommande, ARunKilledBetweenTheModulesChannelAndLoRaSettingsIsMadeGoodByTheNext) {
    tarvik::test::DossierTemporaire racine;
    preparer_coffre(racine);
    radio::essai::ModuleSurPty module;
    module.commande("retenir");
    json parametres = json::parse(commande(racine.chemin(), "lire_parametres '{}'").texte);
    parametres["messagerie"]["port"] = module.lien();
    const auto reglage = commande(racine.chemin(), "enregistrer_parametres " + guillemets(json{{"valeur", parametres}}.dump()) +
                                                       " creer_canal_prive " +
                                                       guillemets(R"({"nom": "Famille", "prereglage": "long-slow"})"));
    ASSERT_EQ(reglage.code, 0) << reglage.texte;

    // The module is on its own channel and LONG_FAST: connecting sets both, the channel first.
    const std::string programme = tarvik::test::programme_commande(), r = racine.chemin().string();
    // Forked directly so that the pid is the program's own and not that of a shell around it.
    const pid_t pid = fork();
    if (pid == 0) {
        const int nul = open("/dev/null", O_WRONLY);
        dup2(nul, 1);
        dup2(nul, 2);
        // The pause keeps the run alive after the connection, so it ends by the signal and not by
        // itself.
        execl(programme.c_str(), programme.c_str(), "--racine", r.c_str(), "connecter_radio", "{}", "--pause", "20000",
              "etat_radio", "{}", nullptr);
        // Reached only if execl fails; _exit skips the exit handlers and buffers copied from the
        // test.
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // The simulated module is given the pid and does the killing, which ties the moment to the
    // channel message rather than to a delay.
    module.commande("tuer_au_canal " + std::to_string(pid));
    const auto tue = module.attendre([](const json& j) { return j.contains("tue"); });
    // With no report the child may still be in its pause, and waitpid would sit through it. The
    // assertions come once the child is reaped.
    if (!tue) kill(pid, SIGKILL);
    int statut = 0;
    ASSERT_EQ(waitpid(pid, &statut, 0), pid);
    ASSERT_TRUE(tue) << "the run never set the module's channel";
    ASSERT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL);
    for (const json& j : module.vus) EXPECT_NE(j.value("admin", ""), "setConfig") << "killed before the LoRa settings";
    module.vus.clear();

    // The next run finds the module on the channel but not the LoRa settings, and sets it again
    // whole; its files read back.
    const auto suite = commande(racine.chemin(), "connecter_radio '{}' --pause 4000 canal_prive '{}' lire_parametres '{}'");
    EXPECT_EQ(suite.code, 0) << suite.texte;
    std::vector<std::string> admin;
    // Reads on until no further admin message comes. Read requests are left out, as their number
    // is not under test; what remains must be the two writes, in order.
    while (const auto j = module.attendre([](const json& j) { return j.contains("admin"); }))
        if (j->at("admin") != "getConfigRequest") admin.push_back(j->at("admin"));
    EXPECT_EQ(admin, (std::vector<std::string>{"setChannel", "setConfig"}));
    std::vector<std::string> lignes;
    // emplace_back adds an empty string before each read, so the read that fails at the end leaves
    // one too many: three lines give four entries, and pop_back takes the last.
    for (std::istringstream flux(suite.texte); std::getline(flux, lignes.emplace_back());) {
    }
    lignes.pop_back();
    ASSERT_EQ(lignes.size(), 3u) << suite.texte;
    // The first line belongs to connecter_radio; the next two show that the channel and the
    // settings are still readable after the kill.
    const json canal = json::parse(lignes[1]);
    EXPECT_EQ(canal.at("groupe").at("nom"), "Famille") << lignes[1];
    EXPECT_EQ(canal.at("groupe").at("prereglage"), "long-slow");
    EXPECT_EQ(json::parse(lignes[2]).at("messagerie").at("port"), module.lien());
}

}  // namespace
}  // namespace tarvik::app

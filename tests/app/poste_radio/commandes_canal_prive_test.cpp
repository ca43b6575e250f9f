// The private channel through its commands over a household database, the
// settings and a station state; its QR code and link read back by
// programs of their own (rsvg-convert, zbarimg, qrencode, basenc, protoc).
#include <gtest/gtest.h>

#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/canal_prive.h"
#include "app/poste_radio/etat_radio.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/qr_svg.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

#include <fstream>

namespace tarvik::app {
namespace {

namespace mt = radio::meshtastic;
using nlohmann::json;

// Drives the commands that create, import, show and forget the private channel, and checks the
// three places they touch: the channel held in memory, its file in the radio folder and the preset
// in the settings. Creating takes the band from the household's territory, while importing takes
// band and preset from the link and refuses those that do not suit. The view returned sets the
// channel beside what the connected module reports, which the tests write into the station state
// under its lock. Fingerprint, link and QR code are checked with external programs, which must be
// installed.
class CommandesCanalPrive : public ::testing::Test {
protected:
    // The station state gets the same radio folder that the channel state loads from. All four
    // states are registered before any command runs, and the tests keep their own pointers to
    // inspect or change them between calls.
    CommandesCanalPrive() {
        radio->dossier_radio = dossier.chemin() / "radio";
        banc.etats.enregistrer(foyer);
        banc.etats.enregistrer(parametres);
        banc.etats.enregistrer(canal);
        banc.etats.enregistrer(radio);
    }
    void territoire(std::optional<std::string> valeur) { foyer::ecrire_reglage(foyer->connexion, "territoire", valeur); }
    // Returns the keys in the order they were written, of the whole answer or of one member object
    // when it is named. An ordered parse is needed because the plain json type sorts its keys.
    std::vector<std::string> cles(const std::string& texte, const char* membre = nullptr) {
        auto j = nlohmann::ordered_json::parse(texte);
        if (membre) j = j[membre];
        std::vector<std::string> k;
        for (const auto& [cle, valeur] : j.items()) k.push_back(cle);
        return k;
    }
    // Name and key are fixed, so equal arguments describe the same channel. Tests rely on this
    // when they compare the stored file, the fingerprint and the module's key with values they
    // build themselves.
    std::string lien(bool us, std::uint32_t preset = mt::preset_long_fast) {
        return mt::ecrire_lien_canal(mt::CanalPrive{"Foyer", radio::Octets(32, 0x42), preset, us});
    }

    // Must stay ahead of the settings and the channel state, whose initialisers use its path. It
    // is also destroyed after them.
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    std::shared_ptr<EtatParametres> parametres = std::make_shared<EtatParametres>(
        dossier.chemin() / "parametres.json", dossier.chemin() / "parametres-personnels.json", Parametres::par_defaut());
    // The folder is still empty at this point, so every test starts without a channel.
    std::shared_ptr<EtatCanalPrive> canal = charger_etat_canal_prive(dossier.chemin());
    std::shared_ptr<EtatRadio> radio = std::make_shared<EtatRadio>();
    test::BancCommandes banc;
};

TEST_F(CommandesCanalPrive, CreatedForTheTerritorysBandWithTheViewInOrder) {
    // Only "us" gives the American band; any other value here, or none, gives the European one.
    // Each round creates a channel over the one from the round before.
    const std::pair<std::optional<std::string>, const char*> cas[] = {
        {"us", "US"}, {"fr", "EU_868"}, {"uk", "EU_868"}, {std::nullopt, "EU_868"}};
    for (const auto& [t, region] : cas) {
        territoire(t);
        const auto r = banc.appeler("creer_canal_prive", {{"nom", " Foyer "}, {"prereglage", "medium-fast"}});
        ASSERT_TRUE(r.resultat) << *r.erreur;
        EXPECT_EQ(cles(r.texte), (std::vector<std::string>{"groupe", "connecte", "module"}));
        EXPECT_EQ(cles(r.texte, "groupe"),
                  (std::vector<std::string>{"nom", "prereglage", "empreinte", "lien", "qr_svg", "region"}));
        const json& g = (*r.resultat)["groupe"];
        EXPECT_EQ(g["region"], region) << t.value_or("(none)");
        EXPECT_EQ(g["nom"], "Foyer");
        EXPECT_EQ(g["prereglage"], "medium-fast");
        // The band has to travel inside the link itself, not just in the view, since whoever
        // imports the link sees nothing else.
        EXPECT_EQ(mt::lire_lien_canal(g["lien"].get<std::string>()).region_us, std::string(region) == "US");
        // Creating a channel also moves the household's own preset, so that texts are then costed
        // and sent for the channel in use.
        EXPECT_EQ(parametres_courants(*parametres).messagerie.prereglage, "medium-fast");
        EXPECT_EQ(canal_courant(*canal)->cle.size(), 32u);
        // Asking for the view later must give the same group as the creation did, link and QR code
        // included.
        EXPECT_EQ((*banc.appeler("canal_prive").resultat)["groupe"], g);
    }
    EXPECT_EQ(*banc.appeler("creer_canal_prive", {{"nom", "Foyer"}, {"prereglage", "short-fast"}}).erreur,
              "préréglage radio inconnu : short-fast");
}

TEST_F(CommandesCanalPrive, TheShownLinkTakesThePrefixOfTheSettings) {
    territoire(std::nullopt);
    ASSERT_TRUE(banc.appeler("creer_canal_prive", {{"nom", "Foyer"}, {"prereglage", "long-fast"}}).resultat);
    // Asks the command again at each use, so a change of settings between two calls shows.
    const auto lien_vu = [&] { return (*banc.appeler("canal_prive").resultat)["groupe"]["lien"].get<std::string>(); };
    EXPECT_TRUE(lien_vu().starts_with("https://meshtastic.org/e/#")) << lien_vu();

    Parametres p = parametres_courants(*parametres);
    p.messagerie.prefixe_lien_canal = "https://canal.exemple/#";
    enregistrer_reglages(*parametres, p);
    const std::string lien = lien_vu();
    EXPECT_TRUE(lien.starts_with("https://canal.exemple/#")) << lien;
    // The reader accepts a link under another prefix, and the prefix is not part of the channel:
    // what is read equals the channel held.
    EXPECT_EQ(mt::lire_lien_canal(lien), canal_courant(*canal));
    // The link handed out reads back through the import as the same channel.
    ASSERT_TRUE(banc.appeler("importer_canal_prive", {{"lien", lien}}).resultat);
    // The prefix is put on when the link is shown, so importing the link and showing it again
    // changes nothing.
    EXPECT_EQ(lien_vu(), lien);
}

TEST_F(CommandesCanalPrive, CreationChecksPresetAndNameAndKeepsTheEarlierChannelWhenRefused) {
    territoire(std::nullopt);
    ASSERT_TRUE(banc.appeler("creer_canal_prive", {{"nom", "Avant"}, {"prereglage", "long-slow"}}).resultat);
    const std::string trop_long = "Nom de canal trop long : 11 caractères au plus, sans accent.";
    // Kept in a named string because the table below stores only its c_str() pointer, which must
    // stay valid until the loop ends.
    const std::string long_prereglage = std::string(2'300, 'x') + "\n";
    const std::string cite = "préréglage radio inconnu : " + std::string(40, 'x') + "…";
    const struct {
        const char* nom;
        const char* prereglage;
        std::optional<std::string> erreur;  // none: created under that trimmed name
    } cas[] = {
        {"Foyer", "Long-Fast", "préréglage radio inconnu : Long-Fast"},
        {"Foyer", "long-fast ", "préréglage radio inconnu : long-fast "},
        {"Foyer", "", "préréglage radio inconnu : "},
        {"FamilleNord", "long-fast", std::nullopt},
        {"  FamilleNord\t", "medium-fast", std::nullopt},
        {"FamilleNordX", "long-fast", trop_long},
        {"Été au lac", "long-fast", trop_long},  // 10 characters, 12 bytes
        {"   ", "long-fast", "Donnez un nom au canal."},
        {"Foyer", long_prereglage.c_str(), cite},  // quoted by its start only
    };
    // The name limit is 11 bytes after trimming: "FamilleNord" fits exactly, with or without
    // spaces around it, and one more letter does not. Presets are matched exactly, with neither
    // trimming nor case folding, so "long-fast " is refused.
    for (const auto& c : cas) {
        // Taken anew in each round, as the two accepted cases replace the channel that later
        // refusals must leave alone.
        const auto avant = canal_courant(*canal);
        const auto r = banc.appeler("creer_canal_prive", {{"nom", c.nom}, {"prereglage", c.prereglage}});
        // Both sides are optional, so this one comparison covers the accepted cases, where neither
        // holds an error, as well as the wording of each refusal.
        EXPECT_EQ(r.erreur, c.erreur) << c.nom << " / " << c.prereglage;
        if (c.erreur) {
            EXPECT_EQ(canal_courant(*canal), avant) << c.nom << " / " << c.prereglage;
        } else {
            // Both accepted cases end with this name, the second one only after its spaces and tab
            // are trimmed.
            EXPECT_EQ(canal_courant(*canal)->nom, "FamilleNord");
            EXPECT_EQ((*r.resultat)["groupe"]["region"], "EU_868") << "an unset territory makes European channels";
            EXPECT_EQ((*r.resultat)["groupe"]["prereglage"], c.prereglage);
        }
    }
}

TEST_F(CommandesCanalPrive, ImportChecksPresetAndBandAndStoresNothingWhenRefused) {
    territoire("us");
    const auto europe = banc.appeler("importer_canal_prive", {{"lien", lien(false)}});
    ASSERT_TRUE(europe.erreur);
    EXPECT_EQ(*europe.erreur,
              "Ce canal règle les modules pour l'Europe (868 MHz), mais le territoire du foyer demande les États-Unis "
              "(915 MHz) : un module ne doit émettre que dans la bande du pays où il se trouve. Créez un canal pour ce "
              "territoire, ou changez de territoire dans Paramètres.");
    // The link is for the American band, which suits this territory, so the preset is the only
    // reason left to refuse it.
    EXPECT_EQ(*banc.appeler("importer_canal_prive", {{"lien", lien(true, 3)}}).erreur,
              "Ce lien utilise un préréglage radio que Tarvik ne propose pas : LongFast, LongSlow ou MediumFast.");
    // Checked after both refusals: neither the memory nor the disk may hold anything of a refused
    // link.
    EXPECT_FALSE(canal_courant(*canal));
    EXPECT_FALSE(std::filesystem::exists(canal->chemin));

    const auto r = banc.appeler("importer_canal_prive", {{"lien", lien(true, mt::preset_long_slow)}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    EXPECT_EQ((*r.resultat)["groupe"]["region"], "US");
    EXPECT_EQ(parametres_courants(*parametres).messagerie.prereglage, "long-slow");
    // The file holds the link and nothing else. Name, key, preset and band are all recovered from
    // it, as the reload just below shows.
    EXPECT_EQ(json::parse(tarvik::test::lire_texte(canal->chemin)), json({{"lien", lien(true, mt::preset_long_slow)}}));
    recharger_canal_prive(*canal);
    EXPECT_EQ(canal_courant(*canal)->preset, mt::preset_long_slow);

    // The same key, the same fingerprint: SHA-256 of the key, four bytes.
    const std::string empreinte = (*r.resultat)["groupe"]["empreinte"];
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before sha256sum opens it.
    std::ofstream(dossier.chemin() / "cle") << std::string(32, 0x42);
    const auto sha = tarvik::test::lancer("sha256sum " + tarvik::test::guillemets((dossier.chemin() / "cle").string()));
    // The first eight hexadecimal digits in two groups: a digest starting with 1a2b3c4d gives
    // 1A2B-3C4D once in capitals.
    std::string attendu = sha.texte.substr(0, 4) + "-" + sha.texte.substr(4, 4);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char& ch : attendu) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(empreinte, attendu);
    EXPECT_EQ(empreinte_cle(radio::Octets(32, 0x42)), attendu);

    EXPECT_TRUE(banc.appeler("oublier_canal_prive").resultat->is_null());
    EXPECT_FALSE(std::filesystem::exists(canal->chemin));
    // Forgetting twice must succeed, so a caller need not check first whether a channel exists.
    EXPECT_TRUE(banc.appeler("oublier_canal_prive").resultat->is_null()) << "no file, no channel: fine";
    EXPECT_TRUE((*banc.appeler("canal_prive").resultat)["groupe"].is_null());
}

TEST_F(CommandesCanalPrive, ALockedRadioFolderChangesNothing) {
    territoire("fr");
    ASSERT_TRUE(banc.appeler("importer_canal_prive", {{"lien", lien(false)}}).resultat);
    const std::string avant = tarvik::test::lire_texte(canal->chemin);
    // Has to come after the import, since from here on writing to the radio folder is refused as
    // locked.
    chiffrement::enregistrer_dossier_protege(dossier.chemin() / "radio", nullptr);
    EXPECT_EQ(*banc.appeler("creer_canal_prive", {{"nom", "Autre"}, {"prereglage", "long-fast"}}).erreur,
              "Données personnelles verrouillées : déverrouillez Tarvik.");
    // The refused creation must not leave memory ahead of the disk: the channel held and the file
    // both stay those of the import.
    EXPECT_EQ(canal_courant(*canal)->nom, "Foyer");
    EXPECT_EQ(tarvik::test::lire_texte(canal->chemin), avant);
    EXPECT_EQ(parametres_courants(*parametres).messagerie.prereglage, "long-fast");
}

TEST_F(CommandesCanalPrive, TheModuleComparedWithTheChannel) {
    territoire("fr");
    ASSERT_TRUE(banc.appeler("importer_canal_prive", {{"lien", lien(false)}}).resultat);
    // The same name and key as the link imported above, so a module set this way carries exactly
    // the household's channel.
    const mt::ReglagesCanal prive{"Foyer", radio::Octets(32, 0x42)};
    // The two settings differ in their last byte only, yet the table expects the American one to
    // fail the preset check as well as the band check.
    const radio::Octets preset_eu = {0x08, 0x01, 0x38, 0x03}, preset_us = {0x08, 0x01, 0x38, 0x01};
    struct Cas {
        const char* nom;
        mt::ReglagesCanal module;
        radio::Octets lora;
        ModeLicencie licencie;
        json attendu;
    };
    // The channel matches only if name and key agree and the licensed mode is not on:
    // "radioamateur" differs from "conforme" in that mode alone. An unknown mode is shown as null
    // and does not spoil the match. An empty or one-byte key counts as public; a 16-byte key is
    // private but still not the channel's. Empty LoRa settings are readable and answer false,
    // whereas unreadable ones answer null.
    const Cas cas[] = {
        {"conforme", prive, preset_eu, ModeLicencie::non,
         {{"nom", "Foyer"}, {"public", false}, {"canal_conforme", true}, {"preset_conforme", true},
          {"region_conforme", true}, {"mode_licencie", false}}},
        {"radioamateur", prive, preset_eu, ModeLicencie::oui,
         {{"nom", "Foyer"}, {"public", false}, {"canal_conforme", false}, {"preset_conforme", true},
          {"region_conforme", true}, {"mode_licencie", true}}},
        {"autre bande", prive, preset_us, ModeLicencie::inconnu,
         {{"nom", "Foyer"}, {"public", false}, {"canal_conforme", true}, {"preset_conforme", false},
          {"region_conforme", false}, {"mode_licencie", nullptr}}},
        {"clé vide", {"", {}}, preset_eu, ModeLicencie::non,
         {{"nom", ""}, {"public", true}, {"canal_conforme", false}, {"preset_conforme", true},
          {"region_conforme", true}, {"mode_licencie", false}}},
        {"clé d'un octet", {"", {1}}, {}, ModeLicencie::non,
         {{"nom", ""}, {"public", true}, {"canal_conforme", false}, {"preset_conforme", false},
          {"region_conforme", false}, {"mode_licencie", false}}},
        {"clé de 16 octets", {"Foyer", radio::Octets(16, 0x42)}, preset_eu, ModeLicencie::non,
         {{"nom", "Foyer"}, {"public", false}, {"canal_conforme", false}, {"preset_conforme", true},
          {"region_conforme", true}, {"mode_licencie", false}}},
        // A cut varint: the module has not said whether it uses a preset.
        {"réglages LoRa illisibles", prive, {0x08}, ModeLicencie::non,
         {{"nom", "Foyer"}, {"public", false}, {"canal_conforme", true}, {"preset_conforme", nullptr},
          {"region_conforme", nullptr}, {"mode_licencie", false}}},
    };
    for (const auto& c : cas) {
        {
            // The inner braces release the lock before the command is called. The command reads
            // this same state, and if it takes the lock itself, holding it here would block the
            // test.
            std::lock_guard verrou(radio->verrou);
            radio->statut.connecte = true;
            radio->statut.canal_module = c.module;
            radio->statut.config_lora_module = c.lora;
            radio->statut.mode_licencie = c.licencie;
        }
        const auto r = banc.appeler("canal_prive");
        EXPECT_EQ((*r.resultat)["module"], c.attendu) << c.nom;
        // Comparing json objects ignores key order, so the order is checked separately on the raw
        // text.
        EXPECT_EQ(cles(r.texte, "module"), (std::vector<std::string>{"nom", "public", "canal_conforme",
                                                                     "preset_conforme", "region_conforme",
                                                                     "mode_licencie"}));
    }
    {
        std::lock_guard verrou(radio->verrou);
        // Settings never reported differ from empty ones: an empty value still gives a comparison
        // with false answers, while an absent one makes the whole module null.
        radio->statut.config_lora_module.reset();
    }
    EXPECT_TRUE((*banc.appeler("canal_prive").resultat)["module"].is_null()) << "LoRa settings not reported yet";
    ASSERT_TRUE(banc.appeler("oublier_canal_prive").resultat);
    {
        std::lock_guard verrou(radio->verrou);
        // Put back because without LoRa settings the module would be null, and the missing channel
        // could not be told apart from that case.
        radio->statut.config_lora_module = preset_eu;
    }
    const json sans = (*banc.appeler("canal_prive").resultat)["module"];
    // With no channel held, the module cannot match it, so this is false. Preset and band become
    // null, even though the territory is set, because they are compared with the channel and not
    // with the territory.
    EXPECT_EQ(sans["canal_conforme"], false);
    EXPECT_TRUE(sans["preset_conforme"].is_null());
    EXPECT_TRUE(sans["region_conforme"].is_null());
}

TEST_F(CommandesCanalPrive, TheQrCodeAndTheLinkReadBackByOtherPrograms) {
    territoire("fr");
    const auto r = banc.appeler("creer_canal_prive", {{"nom", "Famille"}, {"prereglage", "long-fast"}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    const std::string lien_cree = (*r.resultat)["groupe"]["lien"];
    const std::string svg = (*r.resultat)["groupe"]["qr_svg"];
    ASSERT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    // Gives a shell-quoted path inside the temporary folder, as these names are pasted into
    // command lines.
    const auto dans = [&](const char* nom) { return tarvik::test::guillemets((dossier.chemin() / nom).string()); };
    std::ofstream(dossier.chemin() / "qr.svg") << svg;
    ASSERT_EQ(tarvik::test::lancer("rsvg-convert -o " + dans("qr.png") + " " + dans("qr.svg")).code, 0);
    // With --raw, zbarimg prints the decoded text alone, followed by a newline, which is why the
    // expected link has one added.
    const auto lu = tarvik::test::lancer("zbarimg --quiet --raw " + dans("qr.png") + " 2>/dev/null");
    EXPECT_EQ(lu.texte, lien_cree + "\n");

    // Modules across, as qrencode makes the level M symbol of the same text:
    // the link, and texts whose digits and capitals fit a smaller version
    // in the denser modes than in 8-bit alone.
    const std::string textes[] = {lien_cree, "tarvik://lier#" + std::string(60, '7') + "abc",
                                  "HTTPS://EXEMPLE.ORG/" + std::string(40, '0') + "/Foyer"};
    for (const std::string& texte : textes) {
        // The link is checked on the image the command returned; the other texts go straight to
        // the function that draws the code.
        const std::string image = texte == lien_cree ? svg : qr_svg(texte);
        // With no margin, the ASCII output has one line per row of modules, so counting lines
        // gives the modules on one side.
        const auto symbole =
            tarvik::test::lancer("qrencode -l M -m 0 -t ASCII " + tarvik::test::guillemets(texte) + " | wc -l");
        const int modules = std::stoi(symbole.texte);
        // Rounds up to the smallest whole module size that makes the image at least 240 wide,
        // counting a margin of 4 modules on each side. For 33 modules, (240 + 41 - 1) / 41 = 6, so
        // the width is 246.
        const int pixel = (240 + modules + 8 - 1) / (modules + 8);
        EXPECT_NE(image.find("width=\"" + std::to_string(pixel * (modules + 8)) + "\""), std::string::npos)
            << texte << ": " << modules;
        EXPECT_GE(pixel * (modules + 8), 240);
        // One unit less per module would fall short of 240, so the size is the smallest that does:
        // for 33 modules, 5 * 41 = 205.
        EXPECT_LT((pixel - 1) * (modules + 8), 240);
        std::ofstream(dossier.chemin() / "texte.svg") << image;
        ASSERT_EQ(tarvik::test::lancer("rsvg-convert -o " + dans("texte.png") + " " + dans("texte.svg")).code, 0);
        EXPECT_EQ(tarvik::test::lancer("zbarimg --quiet --raw " + dans("texte.png") + " 2>/dev/null").texte,
                  texte + "\n");
    }

    // Everything after the last '#' is the encoded channel. Padding brings its length to a
    // multiple of 4, so 50 characters would get two '='.
    std::string charge = lien_cree.substr(lien_cree.rfind('#') + 1);
    while (charge.size() % 4) charge += '=';  // basenc wants the padding the link leaves out
    // printf adds no newline to the data. protoc --decode_raw needs no schema and prints fields by
    // number, which makes this reading independent of the program's own link reader.
    const auto raw = tarvik::test::lancer("printf %s " + tarvik::test::guillemets(charge) + " | basenc --base64url -d | " +
                                  tarvik::test::guillemets(tarvik::test::programme_protoc()) + " --decode_raw");
    // The name is searched for rather than the whole output compared, because the key is new for
    // each channel created.
    EXPECT_NE(raw.texte.find("3: \"Famille\""), std::string::npos) << raw.texte;
}

}  // namespace
}  // namespace tarvik::app

/*
 * Checks what decides whether a package may be installed: its manifest read from bytes, its
 * signature verified over those same bytes against a list of publishers, and each path turned into
 * a destination or a refusal. The signature tests hand over the manifest bytes apart from the
 * folder holding the signature, so either can be changed alone. Verifying has three outcomes: the
 * signer's name, nothing when there is no signature file, or an exception. Many refusals are
 * compared by their exact French sentence, so rewording one means changing these tables too.
 */
#include "app/mises_a_jour/paquet.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/mises_a_jour/installation.h"
#include "app/mises_a_jour/paquets_installes.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "tests/app/mises_a_jour/aide_paquets.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using tarvik::test::DossierTemporaire;
using tarvik::test::message_de;
using tarvik::test::sans_erreur;
using namespace tarvik::app::test;

// The view carries its length, so zero bytes inside the text are kept.
Octets octets(std::string_view t) { return Octets(t.begin(), t.end()); }

// Reads two digits at a time: "72" gives the single byte 0x72 and "" gives no byte, which is the
// empty message of TEST 1. An odd last digit would be dropped, so the constants need an even
// length.
std::vector<std::uint8_t> hex(std::string_view t) {
    std::vector<std::uint8_t> o;
    for (std::size_t i = 0; i + 1 < t.size(); i += 2) o.push_back(static_cast<std::uint8_t>(std::stoi(std::string(t.substr(i, 2)), nullptr, 16)));
    return o;
}

// The stream is a temporary, closed at the end of the statement, so the file is complete before
// the next line reads it. Binary mode keeps the bytes as they are.
void ecrire_octets(const fs::path& chemin, std::span<const std::uint8_t> o) {
    std::ofstream(chemin, std::ios::binary).write(reinterpret_cast<const char*>(o.data()), static_cast<std::streamsize>(o.size()));
}

// ---- the manifest ----

TEST(Manifeste, SeLitDeSesOctetsClesInconnuesIgnoreesTextesAbsentsNuls) {
    // The size is the largest 64-bit value, which a reader going through floating point would
    // round. The blanks and line break after the closing brace are accepted, unlike a second
    // value, which the next test refuses.
    const auto m = lire_manifeste(octets(
        R"({"format":1,"nom":"Cartes","version":"2026.1","editeur":{"x":[1]},
            "fichiers":[{"chemin":"donnees/carte/a.pmtiles","octets":18446744073709551615,"sha256":"AB","taille":2}]}  )"
        "\n"));
    EXPECT_EQ(m.format, 1u);
    EXPECT_EQ(m.nom, "Cartes");
    EXPECT_FALSE(m.publie_le);
    EXPECT_FALSE(m.notes);
    ASSERT_EQ(m.fichiers.size(), 1u);
    EXPECT_EQ(m.fichiers[0].octets, 18446744073709551615ull);
    // Written back, the absent texts become null, the unknown keys "editeur" and "taille" are
    // gone, and the digest keeps its upper case.
    EXPECT_EQ(manifeste_en_json(m).dump(),
              R"({"format":1,"nom":"Cartes","version":"2026.1","publie_le":null,"notes":null,)"
              R"("fichiers":[{"chemin":"donnees/carte/a.pmtiles","octets":18446744073709551615,"sha256":"AB"}]})");
}

TEST(Manifeste, IllisibleQuandUnChampManqueOuSortDeSonType) {
    // Opens with a brace, so that adding "]}" gives a whole manifest lacking only its format. The
    // cases about files drop that brace with substr(1) and put "format":1 in front, leaving the
    // file entry as the one thing wrong.
    const std::string debut = R"({"nom":"n","version":"v","fichiers":[)";
    // Numbers must be unsigned integers as written: 1.0 is refused although its value is whole,
    // and 4294967296 is one more than 32 bits hold. A key given twice is refused as well, so two
    // readers cannot take different values from one manifest.
    for (const std::string& texte : std::vector<std::string>{
             debut + "]}",                                                   // no format
             R"({"format":-1,"nom":"n","version":"v","fichiers":[]})",
             R"({"format":1.5,"nom":"n","version":"v","fichiers":[]})",
             R"({"format":1.0,"nom":"n","version":"v","fichiers":[]})",
             R"({"format":4294967296,"nom":"n","version":"v","fichiers":[]})",
             R"({"format":"1","nom":"n","version":"v","fichiers":[]})",
             R"({"format":1,"version":"v","fichiers":[]})",
             R"({"format":1,"nom":"n","version":"v","publie_le":3,"fichiers":[]})",
             R"({"format":1,"nom":"n","version":"v"})",
             R"({"format":1,"nom":"n","version":"v","fichiers":{}})",
             "{\"format\":1," + debut.substr(1) + R"({"chemin":"donnees/x","octets":-1,"sha256":"a"}]})",
             "{\"format\":1," + debut.substr(1) + R"({"chemin":"donnees/x","octets":1.5,"sha256":"a"}]})",
             "{\"format\":1," + debut.substr(1) + R"({"chemin":"donnees/x","sha256":"a"}]})",
             "{\"format\":1," + debut.substr(1) + R"(3]})",
             R"({"format":1,"nom":"n","version":"v","fichiers":[]} {})",   // a second value
             R"({"format":1,"format":1,"nom":"n","version":"v","fichiers":[]})",
             R"([1])",
         }) {
        // Any message will do here; the table fixes what is refused, not the wording.
        EXPECT_NE(message_de([&] { lire_manifeste(octets(texte)); }), sans_erreur) << texte;
    }
}

// ---- the signature ----

struct Vecteur {
    // Shown when a check fails, to tell the vectors apart.
    const char* nom;
    const char* cle;
    const char* message;  // hexadecimal
    // 64 bytes in hexadecimal, R then S; hex() decodes them and they are written as the raw form.
    const char* signature;
    bool valide;
};

// RFC 8032 section 7.1, TEST 1 and TEST 2, and TEST 1's signature with L added to S.
TEST(SignaturePaquet, VecteursDeLaRfc8032EtSNonCanonique) {
    // "S + L" keeps R from TEST 1 and changes only S. L is the order of the group, so adding it
    // leaves the equation true, and a verifier that did not require S < L would accept a second
    // signature for the same message. The last vector pairs a valid signature with another key.
    const Vecteur vecteurs[] = {
        {"TEST 1", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b",
         true},
        {"TEST 2", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00",
         true},
        {"S + L", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901554c8c7872aa064e049dbb3013fbf29380d25bf5f0595bbe24655141438e7a101b",
         false},
        {"TEST 2 sous la clé de TEST 1", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00",
         false},
    };
    for (const auto& v : vecteurs) {
        DossierTemporaire d;
        ecrire_octets(d / std::string(nom_signature), hex(v.signature));
        // The optional is dereferenced unchecked, which holds because the keys in the table are 64
        // hexadecimal digits.
        const EditeursDeConfiance editeurs{{"RFC", *cle_depuis_hexadecimal(v.cle)}};
        std::optional<std::string> signe;
        // signe is assigned inside the call, so it stays empty when verification throws;
        // message_de() turns the exception into text, or gives sans_erreur when there was none.
        const std::string erreur = message_de([&] { signe = verifier_signature_paquet(d.chemin(), hex(v.message), editeurs); });
        if (v.valide) {
            EXPECT_EQ(erreur, sans_erreur) << v.nom;
            EXPECT_EQ(signe, "RFC") << v.nom;
        } else {
            EXPECT_EQ(erreur, "signature invalide") << v.nom;
        }
    }
}

// Signatures made by openssl: the 64 raw bytes, and their hexadecimal text
// from xxd, which ends with a line break.
TEST(SignaturePaquet, OpensslBinaireEtTexteHexadecimal) {
    for (const auto forme : {FormeSignature::binaire, FormeSignature::texte}) {
        DossierTemporaire d;
        Paquet p(d / "p");
        p.ecrire(true, forme);
        // The signature covers the file's bytes, not the JSON they mean, so they are read back
        // from the disk and not rebuilt from the values.
        const Octets manifeste = tarvik::lire_fichier(p.dossier / std::string(nom_manifeste));
        if (forme == FormeSignature::texte) {
            const std::string t = tarvik::test::lire_texte(p.dossier / std::string(nom_signature));
            // 64 bytes make 128 digits, and the line break makes 129. The check keeps this case
            // honest: without the break it would no longer cover the trimming.
            ASSERT_EQ(t.size(), 129u);
            ASSERT_EQ(t.back(), '\n');
        }
        EXPECT_EQ(verifier_signature_paquet(p.dossier, manifeste, editeurs_essai()), "Éditeur d'essai");

        // One byte changed, or the same JSON indented otherwise, is another text.
        Octets change = manifeste;
        // Flips the lowest bit of the middle byte, leaving the length unchanged.
        change[change.size() / 2] ^= 1;
        EXPECT_EQ(message_de([&] { verifier_signature_paquet(p.dossier, change, editeurs_essai()); }), "signature invalide");
        const std::string compact = nlohmann::json::parse(manifeste).dump();
        EXPECT_EQ(message_de([&] { verifier_signature_paquet(p.dossier, octets(compact), editeurs_essai()); }),
                  "signature invalide");
    }
}

TEST(SignaturePaquet, FormesDuFichierDeSignature) {
    const std::string chiffres128 = tarvik::test::repete("ab", 64);
    // Two refusals are told apart. "illisible" means that the file is neither 64 raw bytes nor 128
    // hexadecimal digits once the blanks around them are removed; "invalide" means that a
    // signature was read and no key verified it. So "invalide" for the upper-case digits and for
    // those between blanks shows that both forms are accepted. The last case would be 128 digits
    // after trimming, but a file that large is refused first.
    struct Cas {
        const char* nom;
        std::string contenu;
        const char* attendu;
    } cas[] = {
        // 64 bytes that happen to be hexadecimal digits are the raw form, so no key verifies them.
        {"64 chiffres", tarvik::test::repete("ab", 32), "signature invalide"},
        {"127 chiffres", chiffres128.substr(1), "signature illisible"},
        {"130 chiffres", chiffres128 + "ab", "signature illisible"},
        {"vide", "", "signature illisible"},
        {"blancs", " \n\t ", "signature illisible"},
        {"caractère non hexadécimal", chiffres128.substr(2) + "zz", "signature illisible"},
        {"UTF-8 invalide", chiffres128.substr(2) + "\xff\xfe", "signature illisible"},
        {"128 chiffres entourés de blancs", " \r\n" + chiffres128 + " \n", "signature invalide"},
        {"majuscules", tarvik::test::repete("AB", 64), "signature invalide"},
        {"trop grand", std::string(100000, ' ') + chiffres128, "signature illisible"},
    };
    for (const auto& c : cas) {
        DossierTemporaire d;
        d.ecrire(std::string(nom_signature), c.contenu);
        // No signature in the table was made for "{}", so even a well-formed one ends as
        // "invalide".
        EXPECT_EQ(message_de([&] { verifier_signature_paquet(d.chemin(), octets("{}"), editeurs_essai()); }), c.attendu)
            << c.nom;
    }
}

TEST(SignaturePaquet, AbsenteSansFichierOuAvecUnDossier) {
    DossierTemporaire d;
    // Absence is an empty result and not an exception, which lets a caller tell an unsigned
    // package from one whose signature is wrong. A folder bearing the signature's name counts as
    // absence too.
    EXPECT_EQ(verifier_signature_paquet(d.chemin(), octets("{}"), editeurs_essai()), std::nullopt);
    fs::create_directory(d / std::string(nom_signature));
    EXPECT_EQ(verifier_signature_paquet(d.chemin(), octets("{}"), editeurs_essai()), std::nullopt);
}

TEST(SignaturePaquet, LaPremiereCleQuiVerifieNommeLeSignataire) {
    DossierTemporaire d;
    Paquet p(d / "p");
    p.ecrire();
    const Octets manifeste = tarvik::lire_fichier(p.dossier / std::string(nom_manifeste));
    // The first key did not sign, so it must be passed over without ending the search. "Premier"
    // and "Second" both come from editeurs_essai(), so only their place in the list decides which
    // name is returned.
    EditeursDeConfiance editeurs{{"Autre", *cle_depuis_hexadecimal(tarvik::test::repete("11", 32))}};
    editeurs.push_back(editeurs_essai("Premier")[0]);
    editeurs.push_back(editeurs_essai("Second")[0]);
    EXPECT_EQ(verifier_signature_paquet(p.dossier, manifeste, editeurs), "Premier");
    // With the other key alone the search runs out, and the package is refused although it is
    // intact.
    EXPECT_EQ(message_de([&] { verifier_signature_paquet(p.dossier, manifeste, {editeurs[0]}); }),
              "signature invalide");
}

// A build given no publisher key: an intact package is not called modified;
// the sentence says the build trusts no one and how a build gets a key.
TEST(SignaturePaquet, SansEditeurLaPhraseDitQueCetteVersionNeFaitConfianceAPersonne) {
    DossierTemporaire d;
    Paquet p(d / "p");
    p.ecrire();
    const Octets manifeste = tarvik::lire_fichier(p.dossier / std::string(nom_manifeste));
    // The exception is caught here rather than by message_de() because its sentence is checked in
    // both languages. ADD_FAILURE() covers the case where nothing is thrown.
    try {
        (void)verifier_signature_paquet(p.dossier, manifeste, {});
        ADD_FAILURE() << "no failure";
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::francais), sans_editeur_de_confiance().texte(Langue::francais));
        EXPECT_NE(e.texte(Langue::francais).find("ne fait confiance à aucun éditeur"), std::string::npos);
        EXPECT_NE(e.texte(Langue::anglais).find("-DTARVIK_CLE_EDITEUR"), std::string::npos);
    }
    // Examining does not throw: it reports the same sentence in probleme, beside the state
    // "invalide". Installing, below, throws it.
    const PaquetExamine examen = examiner_paquet({d / "R", d / "D"}, p.dossier, {});
    EXPECT_EQ(examen.signature, EtatSignature::invalide);
    EXPECT_EQ(examen.probleme, sans_editeur_de_confiance().texte(Langue::francais));
    try {
        (void)installer_paquet({d / "R", d / "D"}, p.dossier, {}, {}, ModeInstallation::copie);
        ADD_FAILURE() << "installed";
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::anglais), sans_editeur_de_confiance().texte(Langue::anglais));
    }
}

// The tests preset builds the test key in as the publisher's.
TEST(SignaturePaquet, EditeurIntegreDeLaConstructionDEssai) {
    // Stops the test before the list is indexed, should it be empty.
    ASSERT_EQ(editeurs_de_confiance().size(), 1u);
    EXPECT_EQ(editeurs_de_confiance()[0].nom, "Équipe Tarvik (2026)");
    DossierTemporaire d;
    Paquet p(d / "p");
    p.ecrire();
    // The package is signed with the test key and verified against the built-in list, which shows
    // that the two match and not merely that a name is present.
    EXPECT_EQ(verifier_signature_paquet(p.dossier, tarvik::lire_fichier(p.dossier / std::string(nom_manifeste)),
                                        editeurs_de_confiance()),
              "Équipe Tarvik (2026)");
}

TEST(SignaturePaquet, CleHexadecimale) {
    // A key is exactly 64 hexadecimal digits in either case. 62 digits are too few, and "ag" at
    // the end gives the right length with a letter that is no digit.
    EXPECT_TRUE(cle_depuis_hexadecimal(cle_publique_essai));
    EXPECT_TRUE(cle_depuis_hexadecimal(tarvik::test::repete("AB", 32)));
    EXPECT_FALSE(cle_depuis_hexadecimal(""));
    EXPECT_FALSE(cle_depuis_hexadecimal(tarvik::test::repete("ab", 31)));
    EXPECT_FALSE(cle_depuis_hexadecimal(tarvik::test::repete("ab", 31) + "ag"));
}

// ---- the path policy ----

TEST(PolitiqueChemins, TableDesCas) {
    // The data folder is deliberately not under the root, so a destination shows which of the two
    // was used: donnees/ is replaced by the data folder, while outils/ stays below /R.
    const RacinesPaquet r{"/R", "/ailleurs/D"};
    // The form of a path is judged before its folder: "sauvegardes/../../x" gets this refusal and
    // not the one about folders. The path is quoted with control characters replaced by U+FFFD,
    // while accented letters are shown as written. The long s in one case folds to a plain s in
    // Unicode, which would make it mesure.json; requiring ASCII closes that door.
    const std::string refuse = "chemin refusé dans le manifeste : ";
    // Personal names are compared without regard to case, skipping "." and empty elements:
    // "donnees/Index/./Journaux/x.pid" is refused as donnees/index/journaux. Whole elements are
    // compared, so foyer is refused while foyer2 passes, and donnees/journaux is not
    // donnees/index/journaux.
    const std::string personnel = "le paquet veut remplacer des données personnelles (";
    // Here case does count: "Donnees/carte/x" is refused, since only the exact lower-case names
    // are mapped. "DONNEES/RADIO/contacts.json" gets the personal refusal instead, so that check
    // comes before this one.
    const std::string dossiers = "seuls les dossiers donnees/ et outils/ peuvent être mis à jour : ";
    struct Cas {
        // A std::string and not a char pointer, because one path holds a zero byte: it is built
        // with its length of 16, or it would end at "donnees/foyer".
        std::string chemin;
        std::string attendu;  // the destination, or the refusal
    } cas[] = {
        {"donnees/carte/x", "/ailleurs/D/carte/x"},
        {"donnees/./carte/x", "/ailleurs/D/carte/x"},
        {"donnees//carte/x/", "/ailleurs/D/carte/x"},
        {"outils/llama/llama-server", "/R/outils/llama/llama-server"},
        {"donnees/modeles/m.gguf", "/ailleurs/D/modeles/m.gguf"},
        {"donnees/foyer2/carte.pmtiles", "/ailleurs/D/foyer2/carte.pmtiles"},
        {"donnees/index/pelmun.sqlite", "/ailleurs/D/index/pelmun.sqlite"},
        {"donnees/journaux/x", "/ailleurs/D/journaux/x"},
        {"donnees/.cache/x", "/ailleurs/D/.cache/x"},
        // personal data, whatever the case and however the elements are written
        {"donnees/foyer/foyer.sqlite", personnel + "donnees/foyer/foyer.sqlite) : refusé"},
        {"donnees/Foyer", personnel + "donnees/Foyer) : refusé"},
        {"DONNEES/RADIO/contacts.json", personnel + "DONNEES/RADIO/contacts.json) : refusé"},
        {"donnees/mises-a-jour.jsonl", personnel + "donnees/mises-a-jour.jsonl) : refusé"},
        {"donnees/parametres.json/", personnel + "donnees/parametres.json/) : refusé"},
        {"donnees/./foyer/foyer.sqlite", personnel + "donnees/./foyer/foyer.sqlite) : refusé"},
        {"donnees//foyer/foyer.sqlite", personnel + "donnees//foyer/foyer.sqlite) : refusé"},
        {"donnees/import-personnel/index.sqlite", personnel + "donnees/import-personnel/index.sqlite) : refusé"},
        {"donnees/verrou.json", personnel + "donnees/verrou.json) : refusé"},
        {"donnees/coffre.cle", personnel + "donnees/coffre.cle) : refusé"},
        {"donnees/coffre.json", personnel + "donnees/coffre.json) : refusé"},
        {"donnees/appareil.json", personnel + "donnees/appareil.json) : refusé"},
        {"donnees/telechargements/p/x", personnel + "donnees/telechargements/p/x) : refusé"},
        {"donnees/parametres-personnels.json", personnel + "donnees/parametres-personnels.json) : refusé"},
        {"donnees/mesure.json", personnel + "donnees/mesure.json) : refusé"},
        {"donnees/partage-catalogue.json", personnel + "donnees/partage-catalogue.json) : refusé"},
        {"donnees/support-attente.json", personnel + "donnees/support-attente.json) : refusé"},
        {"donnees/reglages.json", personnel + "donnees/reglages.json) : refusé"},
        {"donnees/stockage.json", personnel + "donnees/stockage.json) : refusé"},
        {"donnees/dotation.json", personnel + "donnees/dotation.json) : refusé"},
        {"donnees/dotation-resultat.json", personnel + "donnees/dotation-resultat.json) : refusé"},
        {"donnees/voix-sondes.json", personnel + "donnees/voix-sondes.json) : refusé"},
        {"donnees/partage/transferts.json", personnel + "donnees/partage/transferts.json) : refusé"},
        {"donnees/paquets-installes/0123/manifeste-pelmun.json",
         personnel + "donnees/paquets-installes/0123/manifeste-pelmun.json) : refusé"},
        {"donnees/index/journaux/x.pid", personnel + "donnees/index/journaux/x.pid) : refusé"},
        {"donnees/Index/./Journaux/x.pid", personnel + "donnees/Index/./Journaux/x.pid) : refusé"},
        // not plain relative elements of printable ASCII
        {"/etc/x", refuse + "/etc/x"},
        {"./donnees/x", refuse + "./donnees/x"},
        {"./donnees/carte/x", refuse + "./donnees/carte/x"},
        {"donnees/../x", refuse + "donnees/../x"},
        {"outils/../donnees/foyer/x", refuse + "outils/../donnees/foyer/x"},
        {"donnees/carte/..", refuse + "donnees/carte/.."},
        {"donnees", refuse + "donnees"},
        {"donnees/", refuse + "donnees/"},
        {"donnees/.", refuse + "donnees/."},
        {std::string("donnees/foyer\0/x", 16), refuse + "donnees/foyer\xEF\xBF\xBD/x"},
        {"donnees/carte/a\tb", refuse + "donnees/carte/a\xEF\xBF\xBD" "b"},
        {"donnees/carte/a\x7f", refuse + "donnees/carte/a\xEF\xBF\xBD"},
        {"donnees/me\xC5\xBFure.json", refuse + "donnees/me\xC5\xBFure.json"},
        {"donnees/carte/\xC3\x8Ele.pmtiles", refuse + "donnees/carte/\xC3\x8Ele.pmtiles"},
        // outside the two folders
        {"outils", dossiers + "outils"},
        {"outils/", dossiers + "outils/"},
        {"carte/tuiles.pmtiles", dossiers + "carte/tuiles.pmtiles"},
        {"Donnees/carte/x", dossiers + "Donnees/carte/x"},
        {"Outils/x", dossiers + "Outils/x"},
        {"", dossiers},
        {"sauvegardes/../../x", refuse + "sauvegardes/../../x"},
    };
    for (const auto& c : cas) {
        std::string obtenu;
        try {
            // Destination and refusal land in the same string, so one column of the table serves
            // both, and a path wrongly accepted shows where it would have been written.
            obtenu = politique_chemins_paquet(r, c.chemin).string();
        } catch (const Erreur& e) {
            obtenu = e.texte(Langue::francais);
        }
        EXPECT_EQ(obtenu, c.attendu) << c.chemin;
    }
}

}  // namespace
}  // namespace tarvik::app

// Loading and checking law files: the problems found in one text, listed in
// the order of the checks; the lookups along the United Kingdom chain; the
// date and address rules; and the embedded corpus, which must all pass.
#include "moteur/juridiction/lois.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik::juridiction {
namespace {

// A text that passes, with pieces to change.
struct Texte {
    // The defaults together form a valid EAW.toml: code and name agree, the theme belongs to that
    // jurisdiction, the address is on the required host and the dates are in order. A case changes
    // only what it tests.
    std::string juridiction = "EAW";
    std::string nom = "England and Wales";
    std::string avant_fiches;  // agencies, sources, absences
    std::string theme = "couteaux_port";
    // Eight words, the fewest accepted: a case with seven is refused as too short.
    std::string resume = "one two three four five six seven eight";
    // Placed before [[fiches.articles]], since a key after that header would belong to the
    // article. It must end with a line break.
    std::string fiche_en_plus;  // more keys of the sheet
    std::string reference = "Loi d'essai 2000, s. 1";
    std::string url = "https://www.legislation.gov.uk/essai/1";
    std::string version = "2020-01-01";
    std::string verifie_le = "2026-11-23";
    std::string texte = "Texte d'essai.";
    bool article = true;
    std::string apres;  // more sheets

    // Values are pasted between quotes without escaping, so a quote or a backslash in a field
    // would change the TOML itself. `texte` is followed directly by the closing ''', so it ends
    // with a line break only if the field has one.
    std::string toml() const {
        std::string t = "juridiction = \"" + juridiction + "\"\nnom = \"" + nom + "\"\n" + avant_fiches +
                        "\n[[fiches]]\ntheme = \"" + theme + "\"\nstatut = \"interdit\"\nresume = \"" + resume + "\"\n" +
                        fiche_en_plus;
        if (article)
            t += "[[fiches.articles]]\nreference = \"" + reference + "\"\nnumero = \"1\"\nurl = \"" + url +
                 "\"\nversion = \"" + version + "\"\nverifie_le = \"" + verifie_le + "\"\ntexte = '''\n" + texte + "'''\n";
        return t + apres;
    }
};

std::string resultat(const std::optional<Erreur>& e) { return e ? e->texte(Langue::francais) : "accepté"; }

// Each call starts from an empty map, so its size tells whether this one text got in: a refused
// text must leave nothing behind, even when only one sheet is at fault.
std::string uk(std::string_view fichier, const Texte& t) {
    LoisJuridictions lois;
    const auto e = ajouter_juridiction_uk(lois, fichier, t.toml());
    EXPECT_EQ(lois.size(), e ? 0u : 1u);
    return resultat(e);
}

std::string us(std::string_view fichier, const Texte& t) {
    LoisJuridictions lois;
    return resultat(ajouter_juridiction_us(lois, fichier, t.toml()));
}

Texte etat(std::string code, std::string nom, std::string theme = "armes_port") {
    Texte t;
    t.juridiction = std::move(code);
    t.nom = std::move(nom);
    t.theme = std::move(theme);
    t.url = "https://statutes.example.gov/1";
    return t;
}

TEST(ValidationLois, UnitedKingdomProblemsAndTheirMessages) {
    auto avec = [](auto changer) {
        Texte t;
        changer(t);
        return t;
    };
    const std::string r = "fiches de loi EAW.toml refusées : ";
    struct Cas {
        std::string fichier;
        Texte texte;
        std::string attendu;
    };
    // Each expected text is the whole sentence, with the faults joined by " ; " in the order of
    // the checks, so changing that order breaks cases. An unknown code ends the identity check:
    // "eaw" with the name "x" gives one fault, not a second about the name. Words are split at the
    // no-break and em spaces too, which makes eight in that summary. Two bad addresses in a sheet,
    // or two bad dates in an article, give one message. A repeated theme does not stop the other
    // checks of its sheet.
    const Cas cas[] = {
        {"EAW", Texte{}, "accepté"},
        {"UK", avec([](Texte& t) { t.juridiction = "UK"; t.nom = "United Kingdom"; t.theme = "radio_868"; }),
         "fiches de loi UK.toml refusées : la juridiction UK doit être dans uk.toml"},
        {"uk", avec([](Texte& t) { t.juridiction = "UK"; t.nom = "UK"; t.theme = "radio_868"; }),
         "fiches de loi uk.toml refusées : nom « UK » au lieu de « United Kingdom »"},
        {"uk", avec([](Texte& t) { t.juridiction = "UK"; t.nom = "United Kingdom"; }),
         "fiches de loi uk.toml refusées : thème inconnu « couteaux_port »"},
        {"EAW", avec([](Texte& t) { t.juridiction = "eaw"; t.nom = "x"; }), r + "juridiction inconnue « eaw »"},
        {"EAW", avec([](Texte& t) { t.resume = "one two three four five six seven"; }),
         r + "couteaux_port : résumé manquant ou trop court"},
        {"EAW", avec([](Texte& t) { t.resume = "one\u00a0two\u2003three\tfour five six seven eight"; }), "accepté"},
        {"EAW", avec([](Texte& t) { t.resume = "You may use Reasonable-Force against one of them."; }),
         r + "couteaux_port : le résumé aborde la légitime défense, hors périmètre"},
        {"EAW", avec([](Texte& t) { t.resume = "Nothing here is about intruders at all, only knives."; }),
         r + "couteaux_port : le résumé aborde la légitime défense, hors périmètre"},
        {"EAW", avec([](Texte& t) { t.article = false; }), r + "couteaux_port : aucun article cité"},
        {"EAW", avec([](Texte& t) { t.fiche_en_plus = "a_reverifier = true\nmotif_reverification = \" \"\n"; }),
         r + "couteaux_port : fiche à revérifier sans motif"},
        {"EAW", avec([](Texte& t) { t.fiche_en_plus = "motif_reverification = \"m\"\n"; }), "accepté"},
        {"EAW", avec([](Texte& t) { t.fiche_en_plus = "adresses = [\"https://a.b\", \"https://gov\", \"x\"]\n"; }),
         r + "couteaux_port : adresse à relever invalide"},
        {"EAW", avec([](Texte& t) { t.reference = "Loi d'essai 2000 s. 1"; }),
         r + "couteaux_port, Loi d'essai 2000 s. 1 : titre de la loi et disposition non séparés par « , »"},
        {"EAW", avec([](Texte& t) { t.reference = " "; }),
         r + "couteaux_port : référence ou numéro d'article manquant ; couteaux_port, article sans référence : titre de "
             "la loi et disposition non séparés par « , »"},
        {"EAW", avec([](Texte& t) { t.url = "https://legislation.gov.uk/essai/1"; }),
         r + "couteaux_port, Loi d'essai 2000, s. 1 : adresse hors de www.legislation.gov.uk"},
        {"EAW", avec([](Texte& t) { t.url = "https://www.legislation.gov.uk/"; }), "accepté"},
        {"EAW", avec([](Texte& t) { t.texte = "  \n"; }), r + "couteaux_port, Loi d'essai 2000, s. 1 : texte de l'article manquant"},
        {"EAW", avec([](Texte& t) { t.version = "2026-11-24"; }),
         r + "couteaux_port, Loi d'essai 2000, s. 1 : version postérieure à la vérification"},
        {"EAW", avec([](Texte& t) { t.version = "2026-11-23"; }), "accepté"},
        {"EAW", avec([](Texte& t) { t.version = "2026-2-03"; t.verifie_le = "2026/02/03"; }),
         r + "couteaux_port, Loi d'essai 2000, s. 1 : date invalide (AAAA-MM-JJ attendu)"},
        {"EAW", avec([](Texte& t) { t.apres = "[[fiches]]\ntheme = \"couteaux_port\"\nstatut = \"permis\"\nresume = \"r\"\n"; }),
         r + "couteaux_port : thème en double ; couteaux_port : résumé manquant ou trop court ; couteaux_port : aucun "
             "article cité"},
        {"EAW", avec([](Texte& t) {
             // couteaux_port has a sheet already, so declaring it absent contradicts it.
             // nulle_part is unknown, yet its empty reason and its ftp address are still reported:
             // one fault does not hide the next.
             t.avant_fiches = "[[absents]]\ntheme = \"couteaux_port\"\nmotif = \"m\"\n[[absents]]\ntheme = \"nulle_part\"\n"
                              "motif = \"\"\nadresses = [\"ftp://a.b\"]\n";
         }),
         r + "couteaux_port : déclaré absent alors qu'il a une fiche ; absent : thème inconnu « nulle_part » ; nulle_part : "
             "absence sans motif ; nulle_part : adresse à relever invalide"},
        {"EAW", avec([](Texte& t) {
             // The keys couteaux and secours_premiers are accepted, the second with plain http;
             // only blm is at fault among the agencies, once for its key and once for its blank
             // name and dotless address together.
             t.avant_fiches = "[agences.couteaux]\nnom = \"Essai\"\nurl = \"https://essai.example.org\"\n"
                              "[agences.blm]\nnom = \" \"\nurl = \"https://gov\"\n[agences.secours_premiers]\nnom = \"S\"\n"
                              "url = \"http://a.b\"\n[[sources_officielles]]\nhote = \"\"\nmotif = \"m\"\n";
         }),
         r + "agence : thème ou domaine inconnu « blm » ; agence « blm » : nom ou adresse web manquant ; source officielle "
             "déclarée sans hôte ou sans motif"},
        {"EAW", avec([](Texte& t) {
             // Five faults from five checks, in order: code, agency, summary, address, date. The
             // theme draws no complaint, because an unknown code gets a theme list that contains
             // couteaux_port.
             t.juridiction = "XYZ";
             t.avant_fiches = "[agences.radio]\nnom = \"R\"\nurl = \"https://r.example.org\"\n";
             t.resume = "court";
             // The right host, but over http: the check wants https as well.
             t.url = "http://www.legislation.gov.uk/essai/1";
             // 2100 is divisible by 100 but not by 400, so it has no 29 February. The date is then
             // reported as invalid only, not also as later than the 2026 verification.
             t.version = "2100-02-29";
         }),
         r + "juridiction inconnue « XYZ » ; agence : thème ou domaine inconnu « radio » ; couteaux_port : résumé manquant ou "
             "trop court ; couteaux_port, Loi d'essai 2000, s. 1 : adresse hors de www.legislation.gov.uk ; couteaux_port, "
             "Loi d'essai 2000, s. 1 : date invalide (AAAA-MM-JJ attendu)"},
    };
    for (const Cas& c : cas) EXPECT_EQ(uk(c.fichier, c.texte), c.attendu) << c.texte.toml();
}

TEST(ValidationLois, UnitedStatesIdentityAgenciesAndAddresses) {
    Texte federal = etat("US", "United States", "blm_feu");
    federal.avant_fiches = "[agences.blm]\nnom = \"B\"\nurl = \"https://b.example.gov\"\n";
    Texte texas = etat("TX", "Texas");
    texas.avant_fiches = "[agences.armes]\nnom = \"A\"\nurl = \"https://a.example.gov\"\n";
    texas.resume = "Reasonable force is a phrase only the kingdom's files refuse.";
    Texte blm = texas;
    // blm is a federal agency key: the same block passes in federal.toml and is refused in a
    // state's file.
    blm.avant_fiches = federal.avant_fiches;
    Texte minuscules = etat("tx", "Texas");
    Texte mauvais_nom = etat("TX", "Texan");
    Texte adresse = texas;
    adresse.url = "https://gov";
    adresse.fiche_en_plus = "";
    Texte lecture = texas;
    lecture.apres = "";
    lecture.texte = "t";
    const std::string lecture_toml = [&] {
        std::string s = lecture.toml();
        // Texte has no field for url_lecture, so the key is slipped in just before `version`,
        // inside the article's table. Having no scheme, it is refused with the same sentence as a
        // bad url.
        s.insert(s.find("version ="), "url_lecture = \"www.example.gov\"\n");
        return s;
    }();

    EXPECT_EQ(us("federal", federal), "accepté");
    EXPECT_EQ(us("US", federal), "fiches de loi US.toml refusées : la juridiction US doit être dans federal.toml");
    EXPECT_EQ(us("TX", texas), "accepté");
    EXPECT_EQ(us("TX", blm), "fiches de loi TX.toml refusées : agence : thème ou domaine inconnu « blm »");
    // Unlike the kingdom's check, this one still compares the code with the file name after
    // finding the code unknown, hence two faults.
    EXPECT_EQ(us("TX", minuscules),
              "fiches de loi TX.toml refusées : juridiction inconnue « tx » ; la juridiction tx doit être dans tx.toml");
    EXPECT_EQ(us("TX", mauvais_nom), "fiches de loi TX.toml refusées : nom « Texan » au lieu de « Texas »");
    EXPECT_EQ(us("TX", adresse), "fiches de loi TX.toml refusées : armes_port, Loi d'essai 2000, s. 1 : adresse officielle invalide");
    LoisJuridictions lois;
    EXPECT_EQ(resultat(ajouter_juridiction_us(lois, "TX", lecture_toml)),
              "fiches de loi TX.toml refusées : armes_port, Loi d'essai 2000, s. 1 : adresse officielle invalide");
    // A state the state table does not hold is unknown, whatever its file says.
    EXPECT_EQ(resultat(ajouter_juridiction_us(lois, "TX", texas.toml(), [](std::string_view) { return std::nullopt; })),
              "fiches de loi TX.toml refusées : juridiction inconnue « TX »");
}

TEST(ValidationLois, AnUnreadableTextNamesItsFileAndKeepsTheReadersCause) {
    LoisJuridictions lois;
    const auto e = ajouter_juridiction_uk(lois, "NIR", "juridiction = \"NIR\"\nnom = \"Northern Ireland\"\nstatut = 1\n");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->messages().at(0).francais, "fiches de loi NIR.toml illisibles");
    EXPECT_EQ(e->texte(Langue::francais).rfind("fiches de loi NIR.toml illisibles: clé « statut » non déclarée", 0), 0u);
    EXPECT_TRUE(lois.empty());
}

TEST(ValidationLois, ALaterTextUnderTheSameCodeReplacesTheEarlier) {
    LoisJuridictions lois;
    Texte a;
    Texte b;
    // campement is another theme valid for EAW, so both texts are accepted and only the sheet
    // found afterwards tells them apart.
    b.theme = "campement";
    ASSERT_FALSE(ajouter_juridiction_uk(lois, "EAW", a.toml()));
    ASSERT_FALSE(ajouter_juridiction_uk(lois, "EAW", b.toml()));
    EXPECT_EQ(lois.at("EAW").fiches.at(0).theme, "campement");
}

TEST(ValidationLois, ARefusedTextIsReportedOnOneLineAndTheOthersStillLoad) {
    Texte bon;
    Texte court;
    court.juridiction = "SCT";
    court.nom = "Scotland";
    court.resume = "trop court";
    const std::string s_bon = bon.toml();
    const std::string s_court = court.toml();
    // The two bad texts come first, so a loader that stopped at the first failure would lose EAW.
    const std::vector<TexteLoi> textes = {{"SCT", s_court}, {"NIR", "juridiction = 3\n"}, {"EAW", s_bon}};
    testing::internal::CaptureStderr();
    const LoisJuridictions lois = charger_lois_uk(textes);
    const std::string erreurs = testing::internal::GetCapturedStderr();
    // "refusées" means read but failing a check, and "illisibles" means the reader itself gave up.
    // Column 15 is the value: `juridiction` takes 11 columns, then a space, the equals sign and a
    // space, and the 3 follows.
    EXPECT_EQ(erreurs,
              "fiches de loi SCT.toml refusées : couteaux_port : résumé manquant ou trop court\n"
              "fiches de loi NIR.toml illisibles: « juridiction » : un entier au lieu d'un texte (ligne 1, colonne 15)\n");
    ASSERT_EQ(lois.size(), 1u);
    EXPECT_EQ(lois.begin()->first, "EAW");
    EXPECT_TRUE(charger_lois_us({{"TX", "nom = \"Texas\"\n"}}).empty());
}

TEST(ReglesLois, DatesAndAddresses) {
    // 2024 is a leap year by 4 and 2000 by 400; 1900-01-01 is the earliest date accepted, as
    // 1899-12-31, a real day, is refused. The form is fixed at ten characters: a missing zero, a
    // trailing letter or an extra digit refuses it.
    EXPECT_EQ(lire_date_loi("2024-02-29"), (DateLoi{2024, 2, 29}));
    EXPECT_EQ(lire_date_loi("2000-02-29"), (DateLoi{2000, 2, 29}));
    EXPECT_EQ(lire_date_loi("1900-01-01"), (DateLoi{1900, 1, 1}));
    for (const char* faux : {"2100-02-29", "2026-2-03", "2026-02-30", "1899-12-31", "2026/02/03", "2026-13-01",
                             "2026-00-10", "2026-01-00", "2026-01-1a", "2026-01-011", ""})
        EXPECT_FALSE(lire_date_loi(faux)) << faux;
    // The scheme must be http or https in lower case, and the host must contain a dot.
    EXPECT_TRUE(est_adresse_web("http://a.b"));
    EXPECT_TRUE(est_adresse_web("https://www.legislation.gov.uk/x"));
    for (const char* faux : {"https://gov", "http://", "ftp://a.b", "www.a.b", "HTTPS://a.b", ""})
        EXPECT_FALSE(est_adresse_web(faux)) << faux;
}

TEST(ReglesLois, ChainLookupsStopAtTheFirstSheetOrAbsence) {
    LoisJuridictions lois;
    // ASSERT_FALSE leaves only this lambda, so a failed addition is reported and the lookups below
    // still run.
    auto ajouter = [&](std::string code, std::string nom, std::string fichier, std::string theme, bool absence) {
        Texte t;
        t.juridiction = std::move(code);
        t.nom = std::move(nom);
        t.theme = theme;
        std::string toml = t.toml();
        // An absence replaces the sheet instead of joining it: a theme with both would be refused
        // as declared absent while it has a sheet.
        if (absence) {
            toml = "juridiction = \"" + t.juridiction + "\"\nnom = \"" + t.nom + "\"\n[[absents]]\ntheme = \"" + theme +
                   "\"\nmotif = \"m\"\n";
        }
        ASSERT_FALSE(ajouter_juridiction_uk(lois, fichier, toml)) << toml;
    };
    // No file is added for WLS or NIR, and ENG and SCT hold one absence each, so each result below
    // depends on which file of the chain answers first.
    ajouter("UK", "United Kingdom", "uk", "radio_868", false);
    ajouter("EAW", "England and Wales", "EAW", "couteaux_port", false);
    ajouter("ENG", "England", "ENG", "piegeage_glu", true);
    ajouter("SCT", "Scotland", "SCT", "couteaux_port", true);

    // Names the file that answered, whether by a sheet or by an absence; a null result, when no
    // file on the chain knows the theme, becomes "rien".
    auto trouve = [&](std::string_view code, std::string_view theme) -> std::string {
        const Juridiction* j = juridiction_du_theme(lois, code, theme);
        return j ? j->juridiction : "rien";
    };
    EXPECT_EQ(trouve("eng", "piegeage_glu"), "ENG");
    EXPECT_EQ(trouve(" ENG ", "couteaux_port"), "EAW");
    EXPECT_EQ(trouve("WLS", "couteaux_port"), "EAW");  // no Welsh file: the walk skips it
    EXPECT_EQ(trouve("ENG", "radio_868"), "UK");
    EXPECT_EQ(trouve("SCT", "couteaux_port"), "SCT");  // an absence stops the walk
    // England's absence does not count for Scotland, whose chain does not pass through ENG.
    EXPECT_EQ(trouve("SCT", "piegeage_glu"), "rien");
    EXPECT_EQ(trouve("XYZ", "couteaux_port"), "rien");
    EXPECT_EQ(chaine_juridictions("wls"), (std::vector<std::string_view>{"WLS", "EAW", "UK"}));
    EXPECT_EQ(themes_juridiction_uk(" uk ").size(), 3u);
    EXPECT_EQ(themes_juridiction_uk("XYZ").front().theme, "couteaux_port");
    EXPECT_TRUE(theme_federal("blm_feu"));
    EXPECT_FALSE(theme_federal("armes_port"));
}

TEST(CorpusLois, EveryEmbeddedTextPassesAndCoversItsThemesOnce) {
    const auto textes_uk = textes_lois_uk();
    const auto textes_us = textes_lois_us();
    // 6 texts for the kingdom and 52 for the United States: 50 states, the District of Columbia
    // and the federal file.
    ASSERT_EQ(textes_uk.size() + textes_us.size(), 58u);
    LoisJuridictions uk_lois;
    // Each text is added by hand because the loader only prints a refusal to stderr and goes on;
    // here the sentence itself shows up in the failure.
    for (const TexteLoi& t : textes_uk) EXPECT_EQ(resultat(ajouter_juridiction_uk(uk_lois, t.fichier, t.texte)), "accepté");
    LoisJuridictions us_lois;
    for (const TexteLoi& t : textes_us) EXPECT_EQ(resultat(ajouter_juridiction_us(us_lois, t.fichier, t.texte)), "accepté");

    std::vector<std::string> codes;
    for (const auto& [code, j] : lois_uk()) codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<std::string>{"EAW", "ENG", "NIR", "SCT", "UK", "WLS"}));
    codes.clear();
    for (const auto& [code, j] : lois_us()) codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<std::string>{"AK", "AL", "AR", "AZ", "CA", "CO", "CT", "DC", "DE", "FL", "GA", "HI", "IA",
                                               "ID", "IL", "IN", "KS", "KY", "LA", "MA", "MD", "ME", "MI", "MN", "MO", "MS",
                                               "MT", "NC", "ND", "NE", "NH", "NJ", "NM", "NV", "NY", "OH", "OK", "OR", "PA",
                                               "RI", "SC", "SD", "TN", "TX", "US", "UT", "VA", "VT", "WA", "WI", "WV", "WY"}));
    // Comes first among the texts, though its code US sorts between TX and UT in the map.
    EXPECT_EQ(textes_us.front().fichier, "federal");

    // Each state covers the 17 state themes exactly once; the kingdom's files
    // together cover every theme of each nation.
    auto themes_de = [](const Juridiction& j) {
        std::vector<std::string> themes;
        for (const Fiche& f : j.fiches) themes.push_back(f.theme);
        for (const Absent& a : j.absents) themes.push_back(a.theme);
        // Sorted but not made unique: a theme given twice, by two sheets or by a sheet and an
        // absence, leaves one entry too many and the comparison fails.
        std::sort(themes.begin(), themes.end());
        return themes;
    };
    auto attendus = [](std::span<const ThemeLoi> liste) {
        std::vector<std::string> themes;
        for (const ThemeLoi& t : liste) themes.emplace_back(t.theme);
        std::sort(themes.begin(), themes.end());
        return themes;
    };
    for (const auto& [code, j] : lois_us())
        EXPECT_EQ(themes_de(j), attendus(code == "US" ? themes_us_federaux() : themes_us_etats())) << code;
    EXPECT_EQ(themes_de(lois_uk().at("UK")), attendus(themes_uk_radio()));
    // Here the lookup goes through the chain, so a theme may be answered by EAW for ENG and WLS;
    // an absence counts as an answer.
    for (const char* nation : {"ENG", "WLS", "SCT", "NIR"})
        for (const ThemeLoi& t : themes_uk_nations())
            EXPECT_TRUE(juridiction_du_theme(lois_uk(), nation, t.theme)) << nation << " " << t.theme;
}

// An address to verify is only ever copied with the provision it belongs
// to; an absence carries none, so no page is offered that no source gave.
TEST(CorpusLois, NoEmbeddedAbsenceOffersAnAddress) {
    // Pointers, because an initializer list cannot hold references; the maps themselves are not
    // copied.
    for (const auto* lois : {&lois_uk(), &lois_us()})
        for (const auto& [code, j] : *lois)
            for (const Absent& a : j.absents) EXPECT_TRUE(a.adresses.empty()) << code << " " << a.theme;
}

}  // namespace
}  // namespace tarvik::juridiction

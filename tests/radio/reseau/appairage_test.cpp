// Device pairing: the link number, SPAKE2 against python3-spake2, the
// inviting loop's limits under a fake clock and socket, and whole pairings
// over UDP with the package playing either side. Real sockets are on
// 127.0.0.1 with ports the system chooses; the broadcast runs only in a
// network namespace of the test's own.
#include "radio/reseau/appairage.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "radio/reseau/constantes.h"
#include "tests/kit/chemins.h"
#include "tests/kit/outils_externes.h"
#include "tests/radio/reseau/espace_reseau.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace tarvik::radio::reseau {

void PrintTo(EtatInvitation etat, std::ostream* os) { *os << nom_etat_invitation(etat); }

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string hex(std::span<const std::uint8_t> o) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string h;
    for (const std::uint8_t b : o) {
        h += chiffres[b >> 4];
        h += chiffres[b & 15];
    }
    return h;
}

Octets depuis_hex(const std::string& h) {
    Octets o;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) o.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return o;
}

AdresseSocket adresse(const char* texte) {
    const auto a = AdresseSocket::lire(texte);
    EXPECT_TRUE(a) << texte;
    return a.value_or(AdresseSocket{});
}

Octets octets(std::string_view t) { return Octets(t.begin(), t.end()); }

const Octets charge_essai = octets("lien du foyer: cle, canal, nom");

// ---- python3-spake2 as the other side ----

std::string script_pair() {
    return (fs::path(test::donnees_test()).parent_path() / "radio/reseau/pair_spake2.py").string();
}

// The labels and the password of `numero`, as the script takes them.
nlohmann::json parametres_pair(std::string_view numero) {
    return {{"mot", hex(lire_numero_liaison(numero).octets())},
            {"identite_rejoint", hex(octets_de(identite_rejoint))},
            {"identite_invite", hex(octets_de(identite_invite))},
            {"libelle_liaison", hex(octets_de(libelle_liaison))},
            {"mot_graine", hex(octets_de(mot_graine))}};
}

std::string commande_pair(const std::string& mode, const nlohmann::json& p = {}) {
    return test::programme_python() + " " + test::guillemets(script_pair()) + " " + mode +
           (p.is_null() ? "" : " " + test::guillemets(p.dump()));
}

void exiger_python_spake2() {
    ASSERT_EQ(test::lancer(test::programme_python() + " -c 'import spake2, cryptography' 2>&1").code, 0)
        << "python3-spake2 or python3-cryptography missing: run scripts/installer";
}

nlohmann::json pair_python(const std::string& mode, const nlohmann::json& p = {}) {
    const auto s = test::lancer(commande_pair(mode, p));
    EXPECT_EQ(s.code, 0) << s.texte;
    return s.code == 0 ? nlohmann::json::parse(s.texte) : nlohmann::json::object();
}

// A program read line by line while it runs.
class Lancement {
public:
    explicit Lancement(const std::string& commande) : flux_(::popen(commande.c_str(), "r")) {}
    Lancement(const Lancement&) = delete;
    Lancement& operator=(const Lancement&) = delete;
    ~Lancement() { fin(); }

    std::string ligne() {
        std::string s;
        for (int c; flux_ && (c = std::fgetc(flux_)) != EOF && c != '\n';) s += static_cast<char>(c);
        return s;
    }
    int fin() {
        if (!flux_) return code_;
        while (std::fgetc(flux_) != EOF) {
        }
        const int statut = ::pclose(flux_);
        flux_ = nullptr;
        code_ = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
        return code_;
    }

private:
    FILE* flux_;
    int code_ = -1;
};

// ---- the link number ----

TEST(NumeroLiaison, TypedTextMakesThePasswordOrTheSentence) {
    const struct {
        const char* texte;
        const char* mot;  // null: refused
    } cas[] = {
        {"123456", "liaison123456"},
        {" 12 34 56 ", "liaison123456"},
        {"\t0\u00a00\u30000\u20021 2\n3", "liaison000123"},
        {"12345", nullptr},
        {"1234567", nullptr},
        {"12a456", nullptr},
        {"12-456", nullptr},
        {"", nullptr},
        {"\uff11\uff12\uff13\uff14\uff15\uff16", nullptr},  // full-width digits
        {"12\xff" "3456", nullptr},
    };
    for (const auto& c : cas) {
        if (c.mot) {
            const MotDePasseLiaison m = lire_numero_liaison(c.texte);
            EXPECT_EQ(std::string(m.octets().begin(), m.octets().end()), c.mot) << c.texte;
        } else {
            try {
                lire_numero_liaison(c.texte);
                ADD_FAILURE() << "accepted: " << c.texte;
            } catch (const Erreur& e) {
                EXPECT_EQ(e.texte(Langue::francais), "Le numéro de liaison compte 6 chiffres.") << c.texte;
            }
        }
    }
}

TEST(NumeroLiaison, DrawsAgainAboveTheLastWholeMillionAndKeepsLeadingZeros) {
    const struct {
        std::vector<std::uint32_t> tirages;
        const char* numero;
    } cas[] = {
        {{42}, "000042"},
        {{99'999}, "099999"},
        {{4'293'999'999}, "999999"},
        {{4'294'000'000, 4'294'967'295, 1'000'007}, "000007"},
        {{3'000'123'456}, "123456"},
    };
    for (const auto& c : cas) {
        std::size_t suivant = 0;
        const std::string n = tirer_numero_liaison([&](std::span<std::uint8_t> o) {
            ASSERT_EQ(o.size(), 4u);
            const std::uint32_t v = c.tirages.at(suivant++);
            for (int i = 0; i < 4; ++i) o[i] = static_cast<std::uint8_t>(v >> (8 * i));
        });
        EXPECT_EQ(n, c.numero);
        EXPECT_EQ(suivant, c.tirages.size()) << c.numero;
    }
    EXPECT_TRUE(std::regex_match(tirer_numero_liaison(), std::regex("[0-9]{6}")));
    try {
        tirer_numero_liaison([](std::span<std::uint8_t>) { throw Erreur("Générateur aléatoire du système indisponible."); });
        ADD_FAILURE() << "drew without a source";
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::francais), "Générateur aléatoire du système indisponible.");
    }
}

// ---- SPAKE2 ----

Cle32 scalaire_de(std::uint8_t graine) {
    std::array<std::uint8_t, 64> o{};
    for (std::size_t i = 0; i < o.size(); ++i) o[i] = static_cast<std::uint8_t>(graine * 31 + i * 7);
    return reduire_scalaire(o);
}

TEST(Spake2Python, TheBlindingPointsAreThePackages) {
    exiger_python_spake2();
    const auto points = pair_python("points");
    EXPECT_EQ(points.value("M", ""), hex(point_m_spake2));
    EXPECT_EQ(points.value("N", ""), hex(point_n_spake2));
}

TEST(Spake2Python, EitherSideAgreesWithThePackageOnlyOnTheSamePassword) {
    exiger_python_spake2();
    const struct {
        CoteSpake2 notre;
        const char* notre_numero;
        const char* son_numero;
        bool accord;
    } cas[] = {
        {CoteSpake2::a, "123456", "123456", true},
        {CoteSpake2::b, "000001", "000001", true},
        {CoteSpake2::a, "123456", "123457", false},
        {CoteSpake2::b, "123456", "654321", false},
    };
    for (const auto& c : cas) {
        const EtatSpake2 nous = demarrer_spake2(c.notre, lire_numero_liaison(c.notre_numero).octets(), identite_rejoint,
                                                identite_invite, scalaire_de(static_cast<std::uint8_t>(c.notre)));
        auto p = parametres_pair(c.son_numero);
        p["cote"] = c.notre == CoteSpake2::a ? "B" : "A";
        p["graine"] = hex(Octets(64, 0x5a));
        p["pair"] = hex(nous.message);
        const auto lui = pair_python("spake2", p);
        ASSERT_TRUE(lui.contains("cle")) << lui.dump();
        const Octets son_message = depuis_hex(lui["message"]);
        ASSERT_EQ(son_message.size(), taille_message_spake2);
        EXPECT_EQ(son_message[0], c.notre == CoteSpake2::a ? 'B' : 'A');
        const auto cle = finir_spake2(nous, son_message);
        ASSERT_TRUE(cle);
        EXPECT_EQ(hex(cle->octets()) == lui["cle"].get<std::string>(), c.accord) << c.notre_numero << " " << c.son_numero;
    }
}

TEST(Spake2Python, TheJoiningSidesScalarIsTheFirst64BytesOfItsExpansionLittleEndian) {
    exiger_python_spake2();
    std::array<std::uint8_t, 32> aleatoire{};
    for (std::size_t i = 0; i < aleatoire.size(); ++i) aleatoire[i] = static_cast<std::uint8_t>(0xa0 + i);
    const EtatSpake2 nous = demarrer_appairage_rejoint(lire_numero_liaison("482913"), aleatoire);
    auto p = parametres_pair("482913");
    p["cote"] = "A";
    p["aleatoire"] = hex(aleatoire);
    EXPECT_EQ(pair_python("spake2", p).value("message", ""), hex(nous.message));
}

TEST(Spake2, MessagesItCannotUseGiveNoKey) {
    const auto mot = lire_numero_liaison("123456");
    const EtatSpake2 a = demarrer_spake2(CoteSpake2::a, mot.octets(), identite_rejoint, identite_invite, scalaire_de(1));
    const EtatSpake2 b = demarrer_spake2(CoteSpake2::b, mot.octets(), identite_rejoint, identite_invite, scalaire_de(2));
    const auto cle_a = finir_spake2(a, b.message), cle_b = finir_spake2(b, a.message);
    ASSERT_TRUE(cle_a && cle_b);
    EXPECT_EQ(hex(cle_a->octets()), hex(cle_b->octets()));

    const auto avec_point = [](char cote, const std::string& point) {
        Octets m{static_cast<std::uint8_t>(cote)};
        const Octets p = depuis_hex(point);
        m.insert(m.end(), p.begin(), p.end());
        return m;
    };
    Octets renvoye(a.message.begin(), a.message.end());
    renvoye[0] = 'B';
    const std::string b_point = hex(std::span<const std::uint8_t>(b.message).subspan(1));
    const struct {
        const char* quoi;
        Octets message;
    } cas[] = {
        {"from its own side", Octets(a.message.begin(), a.message.end())},
        {"an unknown side", avec_point('S', b_point)},
        {"32 bytes", Octets(b.message.begin() + 1, b.message.end())},
        {"34 bytes", [&] { Octets m(b.message.begin(), b.message.end()); m.push_back(0); return m; }()},
        {"the neutral element", avec_point('B', "01" + std::string(62, '0'))},
        {"a point of order 8", avec_point('B', "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a")},
        {"y not below the field's prime", avec_point('B', "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")},
        {"its own element sent back", renvoye},
    };
    for (const auto& c : cas) EXPECT_FALSE(finir_spake2(a, c.message)) << c.quoi;
}

// ---- keys and sealing ----

TEST(ScellementAppairage, EachKeyOpensOnlyWhatItSealedUnderItsHeader) {
    IdentifiantAppairage id{};
    id.fill(7);
    Cle32 cle_spake2;
    cle_spake2.octets()[0] = 1;
    const ClesAppairage cles = deriver_cles_appairage(cle_spake2, id);
    EXPECT_FALSE(cles.invite == cles.rejoint);
    IdentifiantAppairage autre = id;
    autre[15] = 8;
    EXPECT_FALSE(deriver_cles_appairage(cle_spake2, autre).invite == cles.invite);

    const EnteteAppairage e = datagramme_appairage(GenreAppairage::nom, id);
    EXPECT_EQ(hex(std::span<const std::uint8_t>(e).first(5)), "5a514c0103");
    const Octets d = chiffrer_appairage(cles.rejoint, e, octets("Salon"));
    ASSERT_EQ(d.size(), 21u + 5 + 16);
    const auto scelle = std::span<const std::uint8_t>(d).subspan(21);
    EXPECT_EQ(ouvrir_appairage(cles.rejoint, e, scelle), octets("Salon"));
    EXPECT_FALSE(ouvrir_appairage(cles.invite, e, scelle));
    EnteteAppairage touche = e;
    touche[20] ^= 1;
    EXPECT_FALSE(ouvrir_appairage(cles.rejoint, touche, scelle));
    EXPECT_FALSE(ouvrir_appairage(cles.rejoint, e, scelle.first(15)));
}

// ---- the inviting loop, under a fake socket and clock ----

const AdresseSocket& ici() {
    static const AdresseSocket a = *AdresseSocket::lire("127.0.0.1:48870");
    return a;
}

// One joining device of the tests.
struct Rejoint {
    RejointAppairage r;
    Rejoint(std::string_view numero, std::uint8_t graine) {
        r.identifiant.fill(graine);
        std::array<std::uint8_t, 32> a{};
        a.fill(graine);
        r.spake2 = demarrer_appairage_rejoint(lire_numero_liaison(numero), a);
    }
    Datagramme demande(const char* source = "127.0.0.1:40000") const { return {demande_appairage(r), adresse(source)}; }
};

// The loop's socket and clock: one batch of datagrams per poll, every send
// recorded, time moving only by the loop's sleeps.
struct Banc {
    std::deque<std::vector<Datagramme>> lots;
    std::vector<std::pair<AdresseSocket, Octets>> envois;
    std::function<void(const Octets&)> reagir;  // the joining side, on each answer
    std::optional<Erreur> echec_envoi;
    bool aleatoire_en_panne = false;
    std::chrono::steady_clock::time_point t{};
    std::vector<std::string> evenements;

    InvitationAppairage invitation() {
        InvitationAppairage i;
        i.mot_de_passe = lire_numero_liaison("123456");
        i.charge = OctetsSecrets(charge_essai);
        i.voie.recevoir = [this] {
            std::vector<Datagramme> l;
            if (!lots.empty()) {
                l = std::move(lots.front());
                lots.pop_front();
            }
            return l;
        };
        i.voie.envoyer = [this](const AdresseSocket& vers, std::span<const std::uint8_t> o) {
            if (echec_envoi) throw *echec_envoi;
            envois.emplace_back(vers, Octets(o.begin(), o.end()));
            if (reagir) reagir(envois.back().second);
        };
        i.horloge = {[this] { return t; }, [this](milliseconds d) { t += d; }};
        if (aleatoire_en_panne)
            i.aleatoire = [](std::span<std::uint8_t>) { throw Erreur("Générateur aléatoire du système indisponible."); };
        i.emettre = [this](std::string_view e) { evenements.emplace_back(e); };
        return i;
    }
    IssueInvitation lancer() { return boucle_appairage(invitation()); }
    void poser(std::vector<Datagramme> lot) { lots.push_back(std::move(lot)); }
    // Once answered, `j` sends `nom` sealed under its joining key.
    void lier(const Rejoint& j, std::string nom) {
        reagir = [this, &j, nom](const Octets& reponse) {
            const auto r = lire_reponse_appairage(j.r, reponse, ici());
            ASSERT_TRUE(r) << "the joining side cannot open the answer";
            EXPECT_EQ(r->charge, charge_essai);
            poser({{nom_appairage(j.r.identifiant, r->cle_rejoint, nom), adresse("127.0.0.1:40000")}});
        };
    }
};

Datagramme modifie(Datagramme d, std::size_t i, std::uint8_t v) {
    d.octets[i] = v;
    return d;
}

// The invitation carries the household key: the loop's copy lives in the
// buffer type that wipes itself, whatever way the loop ends.
TEST(BoucleAppairage, TheInvitationsCopyIsHeldInWipedMemory) {
    EXPECT_TRUE((std::is_same_v<decltype(InvitationAppairage::charge), OctetsSecrets>));
}

TEST(BoucleAppairage, IgnoredDatagramsGetNoAnswerAndCostNoAttempt) {
    const Rejoint j("123456", 1);
    Datagramme court = j.demande();
    court.octets.pop_back();
    Datagramme long_ = j.demande();
    long_.octets.push_back(0);
    Datagramme entete_court = j.demande();
    entete_court.octets.resize(20);
    IdentifiantAppairage inconnu{};
    inconnu.fill(9);
    const struct {
        const char* quoi;
        std::vector<Datagramme> lot;
    } cas[] = {
        {"kind 1 of 53 bytes", {court}},
        {"kind 1 of 55 bytes", {long_}},
        {"kind 1 from a public address", {j.demande("8.8.8.8:40000")}},
        {"kind 1 from a mapped loopback", {j.demande("[::ffff:127.0.0.1]:40000")}},
        {"header cut short", {entete_court}},
        {"foreign magic", {modifie(j.demande(), 2, 'X')}},
        {"version 2", {modifie(j.demande(), 3, 2)}},
        {"kind 2 of 54 bytes", {modifie(j.demande(), 4, 2)}},
        {"kind 4", {modifie(j.demande(), 4, 4)}},
        {"kind 3 of an identifier never asked",
         {{chiffrer_appairage(Cle32{}, datagramme_appairage(GenreAppairage::nom, inconnu), octets("x")), adresse("127.0.0.1:1")}}},
        {"nothing at all", {}},
    };
    // Five good requests after each: ignored datagrams cost no attempt.
    std::vector<Datagramme> cinq;
    for (std::uint8_t g = 10; g < 15; ++g) cinq.push_back(Rejoint("123456", g).demande("127.0.0.1:40001"));
    for (const auto& c : cas) {
        Banc banc;
        banc.poser(c.lot);
        banc.poser(cinq);
        const auto debut = banc.t;
        const IssueInvitation issue = banc.lancer();
        EXPECT_EQ(issue.etat, EtatInvitation::expiree) << c.quoi;
        EXPECT_EQ(banc.envois.size(), cinq.size()) << c.quoi;
        for (const auto& envoi : banc.envois) EXPECT_EQ(envoi.first.texte(), "127.0.0.1:40001") << c.quoi;
        EXPECT_EQ(banc.t - debut, milliseconds(600'000)) << c.quoi;
        EXPECT_EQ(banc.evenements, std::vector<std::string>{"liaison-maj"}) << c.quoi;
    }
}

TEST(BoucleAppairage, AttemptsCountDistinctIdentifiersOnly) {
    std::vector<Rejoint> r;
    for (std::uint8_t g = 1; g <= 6; ++g) r.emplace_back("123456", g);
    const Rejoint faux("654321", 9);
    const struct {
        const char* quoi;
        std::vector<std::vector<Datagramme>> lots;
        EtatInvitation etat;
        std::size_t envois;
    } cas[] = {
        {"five distinct", {{r[0].demande(), r[1].demande(), r[2].demande(), r[3].demande(), r[4].demande()}}, EtatInvitation::expiree, 5},
        {"the sixth", {{r[0].demande(), r[1].demande(), r[2].demande(), r[3].demande(), r[4].demande(), r[5].demande()}},
         EtatInvitation::epuisee, 5},
        {"one asked three times, then four more",
         {{r[0].demande(), r[0].demande()}, {r[0].demande(), r[1].demande(), r[2].demande(), r[3].demande(), r[4].demande()}},
         EtatInvitation::expiree, 7},
        {"a repeat after the fifth still answered",
         {{r[0].demande(), r[1].demande(), r[2].demande(), r[3].demande(), r[4].demande()}, {r[2].demande()}},
         EtatInvitation::expiree, 6},
        {"a wrong number spends one",
         {{faux.demande(), r[0].demande(), r[1].demande(), r[2].demande(), r[3].demande(), r[4].demande()}},
         EtatInvitation::epuisee, 5},
    };
    for (const auto& c : cas) {
        Banc banc;
        for (const auto& l : c.lots) banc.poser(l);
        EXPECT_EQ(banc.lancer().etat, c.etat) << c.quoi;
        EXPECT_EQ(banc.envois.size(), c.envois) << c.quoi;
        for (const auto& [vers, reponse] : banc.envois) {
            EXPECT_EQ(vers.texte(), "127.0.0.1:40000");
            ASSERT_EQ(reponse.size(), 54u + charge_essai.size() + 16) << c.quoi;
            EXPECT_EQ(hex(std::span<const std::uint8_t>(reponse).first(5)), "5a514c0102");
        }
    }

    // The same identifier is answered with the very same datagram.
    Banc banc;
    banc.poser({r[0].demande(), r[0].demande()});
    banc.lancer();
    ASSERT_EQ(banc.envois.size(), 2u);
    EXPECT_EQ(banc.envois[0].second, banc.envois[1].second);
    EXPECT_TRUE(lire_reponse_appairage(r[0].r, banc.envois[0].second, ici()));

    // A wrong number: the answer comes, and does not open.
    Banc mauvais;
    mauvais.poser({faux.demande()});
    mauvais.lancer();
    ASSERT_EQ(mauvais.envois.size(), 1u);
    EXPECT_FALSE(lire_reponse_appairage(faux.r, mauvais.envois[0].second, ici()));
}

TEST(BoucleAppairage, TheJoiningNameEndsTheRunLinked) {
    const Rejoint j("123456", 3);
    const std::string e80 = [] {
        std::string s;
        for (int i = 0; i < 80; ++i) s += "é";
        return s;
    }();
    const struct {
        const char* quoi;
        std::string nom;
        std::string attendu;
    } cas[] = {
        {"a plain name", "Tablette de Léa", "Tablette de Léa"},
        {"80 characters", e80, e80.substr(0, 128)},
        {"an empty name", "", ""},
    };
    for (const auto& c : cas) {
        Banc banc;
        banc.poser({j.demande()});
        banc.lier(j, c.nom);
        const IssueInvitation issue = banc.lancer();
        EXPECT_EQ(issue.etat, EtatInvitation::liee) << c.quoi;
        EXPECT_EQ(issue.nom, c.attendu) << c.quoi;
    }

    // A name sealed under another key is ignored and the run keeps waiting;
    // the right one then links. Invalid UTF-8 is replaced.
    Banc banc;
    banc.poser({j.demande()});
    banc.reagir = [&](const Octets& reponse) {
        const auto r = lire_reponse_appairage(j.r, reponse, ici());
        ASSERT_TRUE(r);
        const EnteteAppairage e = datagramme_appairage(GenreAppairage::nom, j.r.identifiant);
        Cle32 autre = r->cle_rejoint;
        autre.octets()[0] ^= 1;
        banc.poser({{chiffrer_appairage(autre, e, octets("Intrus")), adresse("127.0.0.1:40000")}});
        banc.poser({});
        banc.poser({{chiffrer_appairage(r->cle_rejoint, e, octets("Salon\xff")), adresse("127.0.0.1:40000")}});
    };
    const auto debut = banc.t;
    const IssueInvitation issue = banc.lancer();
    EXPECT_EQ(issue.etat, EtatInvitation::liee);
    EXPECT_EQ(issue.nom, "Salon\uFFFD");
    EXPECT_EQ(banc.t - debut, milliseconds(150));
}

TEST(BoucleAppairage, FailuresEndTheRunInError) {
    const Rejoint j("123456", 4);
    Banc envoi;
    envoi.poser({j.demande()});
    envoi.echec_envoi = erreur_systeme(ENETUNREACH).avec_contexte("envoi Wi-Fi vers 127.0.0.1:40000");
    IssueInvitation issue = envoi.lancer();
    EXPECT_EQ(issue.etat, EtatInvitation::erreur);
    EXPECT_EQ(issue.message, envoi.echec_envoi->texte(Langue::francais));
    EXPECT_EQ(issue.message.rfind("envoi Wi-Fi vers 127.0.0.1:40000: ", 0), 0u) << issue.message;

    Banc source;
    source.poser({j.demande()});
    source.aleatoire_en_panne = true;
    issue = source.lancer();
    EXPECT_EQ(issue.etat, EtatInvitation::erreur);
    EXPECT_EQ(issue.message, "Générateur aléatoire du système indisponible.");
    EXPECT_TRUE(source.envois.empty());
}

TEST(BoucleAppairage, TheOutcomeIsStoredOnlyWhileItsStopFlagIsTheCurrentOne) {
    const Rejoint j("123456", 5);
    auto etat = std::make_shared<EtatLiaison>();

    // Stopped: "expiree", stored under its own flag.
    Banc arretee;
    InvitationAppairage i = arretee.invitation();
    etat->arret = i.arret;
    i.etat = etat;
    int sondages = 0;
    auto recevoir = i.voie.recevoir;
    i.voie.recevoir = [&, recevoir, drapeau = i.arret] {
        if (++sondages == 3) drapeau->store(true);
        return recevoir();
    };
    const auto debut = arretee.t;
    EXPECT_EQ(boucle_appairage(std::move(i)).etat, EtatInvitation::expiree);
    EXPECT_EQ(arretee.t - debut, milliseconds(150));
    EXPECT_EQ(etat->issue.etat, EtatInvitation::expiree);
    EXPECT_TRUE(etat->change);
    EXPECT_EQ(arretee.evenements, std::vector<std::string>{"liaison-maj"});

    // Replaced by a newer invitation: its success is returned and emitted,
    // not stored.
    etat->arret = std::make_shared<std::atomic<bool>>(false);
    etat->issue = {};
    etat->change = false;
    Banc remplacee;
    remplacee.poser({j.demande()});
    remplacee.lier(j, "Portable");
    InvitationAppairage k = remplacee.invitation();
    k.etat = etat;
    EXPECT_EQ(boucle_appairage(std::move(k)).etat, EtatInvitation::liee);
    EXPECT_EQ(etat->issue.etat, EtatInvitation::attente);
    EXPECT_TRUE(etat->change);
    EXPECT_EQ(remplacee.evenements, std::vector<std::string>{"liaison-maj"});
}

// ---- whole pairings over UDP ----

// The inviting loop on `socket` on a thread of its own, with a real clock.
struct InvitationEnCours {
    std::shared_ptr<EtatLiaison> etat = std::make_shared<EtatLiaison>();
    std::atomic<int> evenements{0};
    IssueInvitation issue;
    std::thread fil;

    InvitationEnCours(Socket socket, std::string_view numero, milliseconds duree) {
        InvitationAppairage i;
        i.voie = voie_udp(std::move(socket));
        i.mot_de_passe = lire_numero_liaison(numero);
        i.charge = OctetsSecrets(charge_essai);
        i.duree = duree;
        i.etat = etat;
        etat->arret = i.arret;
        i.emettre = [this](std::string_view e) { evenements += e == "liaison-maj"; };
        fil = std::thread([this, i = std::move(i)]() mutable { issue = boucle_appairage(std::move(i)); });
    }
    const IssueInvitation& attendre() {
        if (fil.joinable()) fil.join();
        return issue;
    }
    ~InvitationEnCours() {
        if (fil.joinable()) {
            etat->arret->store(true);
            fil.join();
        }
    }
};

TEST(AppairagePython, ThePackageJoinsOurInvitation) {
    exiger_python_spake2();
    Socket s = ouvrir_port_udp(adresse("127.0.0.1:0"));
    const std::uint16_t port = adresse_liee(s.fd()).port();
    InvitationEnCours invitation(std::move(s), "070707", milliseconds(30'000));

    auto p = parametres_pair("070707");
    p["port"] = port;
    p["nom"] = "Téléphone de Léa";
    const auto lui = pair_python("rejoindre", p);
    EXPECT_EQ(lui.value("charge", ""), hex(charge_essai));

    const IssueInvitation& issue = invitation.attendre();
    EXPECT_EQ(issue.etat, EtatInvitation::liee);
    EXPECT_EQ(issue.nom, "Téléphone de Léa");
    EXPECT_EQ(invitation.etat->issue.nom, "Téléphone de Léa");
    EXPECT_EQ(invitation.evenements, 1);
}

// Our joining steps against an inviting side on `vers`: kind 1 sent,
// kind 2 awaited for up to 10 s, kind 3 sent to where it came from.
std::optional<Octets> rejoindre(int fd, const AdresseSocket& vers, std::string_view numero, std::string_view nom) {
    RejointAppairage r;
    const auto graine = octets_aleatoires();
    std::copy_n(graine.begin(), r.identifiant.size(), r.identifiant.begin());
    r.spake2 = demarrer_appairage_rejoint(lire_numero_liaison(numero), octets_aleatoires());
    envoyer_datagramme(fd, vers, demande_appairage(r));
    for (int i = 0; i < 1000; ++i) {
        for (const Datagramme& d : recevoir_datagramme(fd)) {
            if (auto reponse = lire_reponse_appairage(r, d.octets, d.source)) {
                envoyer_datagramme(fd, d.source, nom_appairage(r.identifiant, reponse->cle_rejoint, nom));
                return std::move(reponse->charge);
            }
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return std::nullopt;
}

TEST(AppairagePython, WeJoinThePackagesInvitation) {
    exiger_python_spake2();
    auto p = parametres_pair("314159");
    p["charge"] = hex(octets("charge venue d'ailleurs"));
    Lancement lui(commande_pair("inviter", p));
    const auto port = nlohmann::json::parse(lui.ligne()).value("port", 0);
    ASSERT_NE(port, 0);

    Socket s = ouvrir_port_udp(adresse("127.0.0.1:0"));
    const auto charge = rejoindre(s.fd(), adresse("127.0.0.1:0").avec_port(static_cast<std::uint16_t>(port)), "314159",
                                  "Ordinateur du salon");
    EXPECT_EQ(charge, octets("charge venue d'ailleurs"));
    const auto fin = nlohmann::json::parse(lui.ligne());
    EXPECT_EQ(fin.value("nom", ""), "Ordinateur du salon");
    EXPECT_EQ(lui.fin(), 0);
}

// A second network namespace beside the test's own, held by a sleeping
// process of ours, with the other end of a veth pair: 10.77.0.1 here,
// 10.77.0.2 there, each side's default route on its end.
class EspaceVoisin {
public:
    EspaceVoisin() {
        const auto s = test::lancer("unshare -n sleep 120 >/dev/null 2>&1 & echo $!");
        pid_ = s.texte.substr(0, s.texte.find('\n'));
        const std::string ici = fs::read_symlink("/proc/self/ns/net");
        for (int i = 0; i < 200 && fs::read_symlink("/proc/" + pid_ + "/ns/net", erreur_) == ici; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        pret_ = std::system(("ip link add tva type veth peer name tvb && ip link set tvb netns " + pid_ +
                             " && ip addr add 10.77.0.1/24 dev tva && ip link set tva up && ip route add default dev tva && " +
                             prefixe() + "sh -c 'ip link set lo up && ip addr add 10.77.0.2/24 dev tvb && " +
                             "ip link set tvb up && ip route add default dev tvb'")
                                .c_str()) == 0;
    }
    ~EspaceVoisin() { std::system(("kill " + pid_).c_str()); }
    bool pret() const { return pret_; }
    // Runs what follows in the other namespace.
    std::string prefixe() const { return "nsenter -t " + pid_ + " -n "; }

private:
    std::string pid_;
    std::error_code erreur_;
    bool pret_ = false;
};

TEST(AppairageDiffusion, EachSideBroadcastsAcrossAVethPairToTheOtherNamespace) {
    if (!essai::dans_espace_reseau()) return;
    exiger_python_spake2();
    const EspaceVoisin voisin;
    ASSERT_TRUE(voisin.pret());

    // The package joins by broadcast; our invitation listens on every address.
    {
        InvitationEnCours invitation(ouvrir_port_udp(adresse("0.0.0.0").avec_port(port_liaison)), "246810",
                                     milliseconds(30'000));
        auto p = parametres_pair("246810");
        p["port"] = port_liaison;
        p["vers"] = "255.255.255.255";
        p["nom"] = "Liseuse";
        const auto s = test::lancer(voisin.prefixe() + commande_pair("rejoindre", p));
        ASSERT_EQ(s.code, 0) << s.texte;
        EXPECT_EQ(nlohmann::json::parse(s.texte).value("charge", ""), hex(charge_essai));
        const IssueInvitation& issue = invitation.attendre();
        EXPECT_EQ(issue.etat, EtatInvitation::liee);
        EXPECT_EQ(issue.nom, "Liseuse");
    }

    // We join by broadcast; the package's invitation listens on every address.
    auto p = parametres_pair("135790");
    p["adresse"] = "0.0.0.0";
    p["port"] = port_liaison;
    p["charge"] = hex(charge_essai);
    Lancement lui(voisin.prefixe() + commande_pair("inviter", p));
    ASSERT_EQ(nlohmann::json::parse(lui.ligne()).value("port", 0), port_liaison);
    Socket s = ouvrir_port_udp(adresse("0.0.0.0:0"));
    EXPECT_EQ(rejoindre(s.fd(), adresse("255.255.255.255").avec_port(port_liaison), "135790", "Cadre photo"), charge_essai);
    EXPECT_EQ(nlohmann::json::parse(lui.ligne()).value("nom", ""), "Cadre photo");
    EXPECT_EQ(lui.fin(), 0);
}

// ---- tarvik-radio ----

test::Sortie radio(const std::string& arguments) {
    return test::lancer(test::guillemets(test::programme_radio()) + " " + arguments + " 2>/dev/null");
}

TEST(OutilAppairage, NumbersAndAnInvitationTheyJoin) {
    EXPECT_EQ(radio("numero-liaison ' 01 23 45 '").texte, "\"" + hex(octets("liaison012345")) + "\"\n");
    const auto refus = radio("numero-liaison 12345");
    EXPECT_EQ(refus.code, 1);
    EXPECT_EQ(refus.texte, "Le numéro de liaison compte 6 chiffres.\n");
    EXPECT_TRUE(std::regex_match(radio("tirer-numero").texte, std::regex("\"[0-9]{6}\"\n")));

    const auto expiree = radio("inviter 0 123456 00 --delai-ms 200");
    EXPECT_EQ(expiree.code, 0);
    EXPECT_TRUE(std::regex_match(expiree.texte, std::regex("\\{\"port\":[1-9][0-9]*\\}\n\\{\"etat\":\"expiree\"\\}\n")))
        << expiree.texte;

    exiger_python_spake2();
    Lancement outil(test::guillemets(test::programme_radio()) + " inviter 0 '987 654' " + hex(charge_essai) +
                    " --delai-ms 30000");
    const auto port = nlohmann::json::parse(outil.ligne()).value("port", 0);
    ASSERT_NE(port, 0);
    auto p = parametres_pair("987654");
    p["port"] = port;
    p["nom"] = "Montre";
    EXPECT_EQ(pair_python("rejoindre", p).value("charge", ""), hex(charge_essai));
    EXPECT_EQ(outil.ligne(), "{\"etat\":\"liee\",\"nom\":\"Montre\"}");
    EXPECT_EQ(outil.fin(), 0);
}

}  // namespace
}  // namespace tarvik::radio::reseau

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
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

namespace tarvik::radio::reseau {

// GoogleTest finds this by looking in the namespace of EtatInvitation, so it has to stand outside
// the unnamed namespace. Failed comparisons then print the state's name.
void PrintTo(EtatInvitation etat, std::ostream* os) { *os << nom_etat_invitation(etat); }

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Gives two lowercase digits per byte, high half first, so 0x5a becomes "5a". Results are compared
// as strings with what the script prints, so the case matters.
std::string hex(std::span<const std::uint8_t> o) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string h;
    for (const std::uint8_t b : o) {
        h += chiffres[b >> 4];
        h += chiffres[b & 15];
    }
    return h;
}

// Reads two digits at a time and drops an odd last one. A pair that does not start with a
// hexadecimal digit makes std::stoi throw, which fails the test.
Octets depuis_hex(const std::string& h) {
    Octets o;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) o.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return o;
}

// ASSERT cannot be used in a function that returns a value, so a bad address is reported here and
// a default one returned.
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
    // The labels come from the program's own constants, so the script needs no copy that could
    // drift. Hexadecimal carries arbitrary bytes through JSON unchanged.
    return {{"mot", hex(lire_numero_liaison(numero).octets())},
            {"identite_rejoint", hex(octets_de(identite_rejoint))},
            {"identite_invite", hex(octets_de(identite_invite))},
            {"libelle_liaison", hex(octets_de(libelle_liaison))},
            {"mot_graine", hex(octets_de(mot_graine))}};
}

// The default argument is a JSON null, which adds nothing to the command. Any other value goes as
// one quoted shell argument.
std::string commande_pair(const std::string& mode, const nlohmann::json& p = {}) {
    return test::programme_python() + " " + test::guillemets(script_pair()) + " " + mode +
           (p.is_null() ? "" : " " + test::guillemets(p.dump()));
}

void exiger_python_spake2() {
    // A failed ASSERT leaves this helper but not the test that called it, which goes on and is
    // already marked as failed.
    ASSERT_EQ(test::lancer(test::programme_python() + " -c 'import spake2, cryptography' 2>&1").code, 0)
        << "python3-spake2 or python3-cryptography missing: run scripts/installer";
}

// Waits for the script to finish. When it fails, the result is an empty object, so a caller that
// reads with value() gets its default instead of an exception.
nlohmann::json pair_python(const std::string& mode, const nlohmann::json& p = {}) {
    const auto s = test::lancer(commande_pair(mode, p));
    EXPECT_EQ(s.code, 0) << s.texte;
    return s.code == 0 ? nlohmann::json::parse(s.texte) : nlohmann::json::object();
}

// A program read line by line while it runs.
class Lancement {
public:
    // If popen fails, flux_ stays null: ligne() then gives empty strings and fin() returns -1.
    explicit Lancement(const std::string& commande) : flux_(::popen(commande.c_str(), "r")) {}
    // The destructor closes the pipe, so a copy would close the same one twice.
    Lancement(const Lancement&) = delete;
    Lancement& operator=(const Lancement&) = delete;
    ~Lancement() { fin(); }

    // Blocks until the program ends a line or closes its output, which lets a test wait for a
    // message such as the port. The newline is not kept, and the end of output gives an empty
    // string.
    std::string ligne() {
        std::string s;
        for (int c; flux_ && (c = std::fgetc(flux_)) != EOF && c != '\n';) s += static_cast<char>(c);
        return s;
    }
    // May be called again: the first call clears flux_ and stores the code, which later calls and
    // the destructor reuse. The remaining output is read before pclose, so the program is not
    // stuck on a full pipe or cut off while writing. A program ended by a signal gives -1.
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
    // A draw is 32 bits, and 4'294'967'296 values do not divide evenly into millions. Keeping the
    // draws from 4'294'000'000 up would favour the numbers up to 967295, so those are drawn again.
    // In the fourth row two draws are rejected, then 1'000'007 modulo a million gives 7, padded to
    // "000007".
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
            // at() throws when the function draws more often than the row lists, and the count
            // checked after the call catches drawing less often.
            const std::uint32_t v = c.tirages.at(suivant++);
            // The lowest byte goes first, the order in which the function must read it back to
            // obtain the listed value.
            for (int i = 0; i < 4; ++i) o[i] = static_cast<std::uint8_t>(v >> (8 * i));
        });
        EXPECT_EQ(n, c.numero);
        EXPECT_EQ(suivant, c.tirages.size()) << c.numero;
    }
    EXPECT_TRUE(std::regex_match(tirer_numero_liaison(), std::regex("[0-9]{6}")));
    try {
        // An error from the random source has to reach the caller. Falling back to some fixed
        // number would let it be guessed.
        tirer_numero_liaison([](std::span<std::uint8_t>) { throw Erreur("Générateur aléatoire du système indisponible."); });
        ADD_FAILURE() << "drew without a source";
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::francais), "Générateur aléatoire du système indisponible.");
    }
}

// ---- SPAKE2 ----

Cle32 scalaire_de(std::uint8_t graine) {
    // Makes a repeatable scalar from a small seed: 64 patterned bytes reduced to the range of the
    // group. Different seeds give the two sides different scalars.
    std::array<std::uint8_t, 64> o{};
    for (std::size_t i = 0; i < o.size(); ++i) o[i] = static_cast<std::uint8_t>(graine * 31 + i * 7);
    return reduire_scalaire(o);
}

TEST(Spake2Python, TheBlindingPointsAreThePackages) {
    exiger_python_spake2();
    const auto points = pair_python("points");
    // Both sides must blind their element with the same two constants, or the keys would differ
    // even with the right password.
    EXPECT_EQ(points.value("M", ""), hex(point_m_spake2));
    EXPECT_EQ(points.value("N", ""), hex(point_n_spake2));
}

TEST(Spake2Python, EitherSideAgreesWithThePackageOnlyOnTheSamePassword) {
    exiger_python_spake2();
    // We play each side once with a matching number and once with a different one, while the
    // script takes the opposite side.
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
        // A fixed seed makes the script's message the same at each run, so a failure can be
        // repeated.
        p["graine"] = hex(Octets(64, 0x5a));
        p["pair"] = hex(nous.message);
        const auto lui = pair_python("spake2", p);
        ASSERT_TRUE(lui.contains("cle")) << lui.dump();
        const Octets son_message = depuis_hex(lui["message"]);
        ASSERT_EQ(son_message.size(), taille_message_spake2);
        // The first byte of a message names the side that sent it, and the 32 bytes after it are
        // the curve element.
        EXPECT_EQ(son_message[0], c.notre == CoteSpake2::a ? 'B' : 'A');
        const auto cle = finir_spake2(nous, son_message);
        ASSERT_TRUE(cle);
        // A wrong password does not make SPAKE2 fail: both sides still get a key, but not the same
        // one. That is why the key must exist in all four rows and only its comparison follows
        // c.accord.
        EXPECT_EQ(hex(cle->octets()) == lui["cle"].get<std::string>(), c.accord) << c.notre_numero << " " << c.son_numero;
    }
}

TEST(Spake2Python, TheJoiningSidesScalarIsTheFirst64BytesOfItsExpansionLittleEndian) {
    exiger_python_spake2();
    std::array<std::uint8_t, 32> aleatoire{};
    for (std::size_t i = 0; i < aleatoire.size(); ++i) aleatoire[i] = static_cast<std::uint8_t>(0xa0 + i);
    // The script gets the same 32 bytes and expands them itself. The two messages can match only
    // if both derive the same scalar, so the length of the expansion and the byte order are
    // checked without comparing keys.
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
    // The normal exchange is shown to work first, so that the refusals below can be put down to
    // the altered messages.
    const auto cle_a = finir_spake2(a, b.message), cle_b = finir_spake2(b, a.message);
    ASSERT_TRUE(cle_a && cle_b);
    EXPECT_EQ(hex(cle_a->octets()), hex(cle_b->octets()));

    const auto avec_point = [](char cote, const std::string& point) {
        Octets m{static_cast<std::uint8_t>(cote)};
        const Octets p = depuis_hex(point);
        m.insert(m.end(), p.begin(), p.end());
        return m;
    };
    // The element is the one side a sent, with the letter changed to B. Checking the letter is not
    // enough to refuse it: the element has to be compared with our own.
    Octets renvoye(a.message.begin(), a.message.end());
    renvoye[0] = 'B';
    const std::string b_point = hex(std::span<const std::uint8_t>(b.message).subspan(1));
    // The rows go from wrong letter to wrong length to wrong element. The neutral element and a
    // point of order 8 would leave very few possible shared values, whatever the other side's
    // secret. The row on the field's prime holds 2^255 - 19 in little-endian order, an encoding
    // outside the permitted range.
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
    // Each direction has its own key, so a datagram sealed by one side cannot be sent back to it
    // as the other's. The identifier takes part in the derivation, which ties the keys to one
    // exchange.
    const ClesAppairage cles = deriver_cles_appairage(cle_spake2, id);
    EXPECT_FALSE(cles.invite == cles.rejoint);
    IdentifiantAppairage autre = id;
    autre[15] = 8;
    EXPECT_FALSE(deriver_cles_appairage(cle_spake2, autre).invite == cles.invite);

    const EnteteAppairage e = datagramme_appairage(GenreAppairage::nom, id);
    // The header is 21 bytes: three of magic, the version 1, the kind 3 for a name, then the
    // 16-byte identifier.
    EXPECT_EQ(hex(std::span<const std::uint8_t>(e).first(5)), "5a514c0103");
    const Octets d = chiffrer_appairage(cles.rejoint, e, octets("Salon"));
    // Header, the five letters of "Salon" and a 16-byte tag, 42 bytes in all.
    ASSERT_EQ(d.size(), 21u + 5 + 16);
    const auto scelle = std::span<const std::uint8_t>(d).subspan(21);
    EXPECT_EQ(ouvrir_appairage(cles.rejoint, e, scelle), octets("Salon"));
    EXPECT_FALSE(ouvrir_appairage(cles.invite, e, scelle));
    // The last byte of the identifier is changed. The header travels in clear but is
    // authenticated, so the name must not open.
    EnteteAppairage touche = e;
    touche[20] ^= 1;
    EXPECT_FALSE(ouvrir_appairage(cles.rejoint, touche, scelle));
    // Fewer bytes than a tag must be refused before any decryption.
    EXPECT_FALSE(ouvrir_appairage(cles.rejoint, e, scelle.first(15)));
}

// ---- the inviting loop, under a fake socket and clock ----

const AdresseSocket& ici() {
    static const AdresseSocket a = *AdresseSocket::lire("127.0.0.1:48870");
    return a;
}

// One joining device of the tests: once answered, it sends its name unless
// `muet`, and keeps what the inviting side told it.
struct Rejoint {
    RejointAppairage r;
    std::string source;
    std::string nom = "Tablette";
    bool muet = false;
    int charges_perdues = 0;  // payloads lost on the way, as a datagram can be
    std::optional<ClesAppairage> cles;
    std::vector<Octets> charges;
    std::vector<AvisAppairage> avis;
    // The seed fills both the identifier and the random bytes, so two devices built with the same
    // number and seed send identical requests. The attempt tests build a case's datagrams from one
    // set and play them with another.
    Rejoint(std::string_view numero, std::uint8_t graine, std::string source_ = "127.0.0.1:40000")
        : source(std::move(source_)) {
        r.identifiant.fill(graine);
        std::array<std::uint8_t, 32> a{};
        a.fill(graine);
        r.spake2 = demarrer_appairage_rejoint(lire_numero_liaison(numero), a);
    }
    // Passing autre changes the address the request seems to come from and leaves its bytes alone.
    Datagramme demande(const char* autre = nullptr) const { return {demande_appairage(r), adresse(autre ? autre : source.c_str())}; }
    // Its answer to what the inviting side sent it, if any.
    std::optional<Datagramme> recevoir(const Octets& o) {
        // Each datagram is tried as a reply, then as a notice, then as a payload. A reply sets the
        // keys that the payload needs, and it is the one that can call for an answer, the sealed
        // name.
        if (auto c = lire_echange_appairage(r, o, ici())) {
            cles = c;
            // Once it holds the payload, the device does not name itself again. The keys are
            // stored before this test, so a silent device can still be made to send its name
            // later.
            if (muet || !charges.empty()) return std::nullopt;
            return Datagramme{nom_appairage(r.identifiant, c->rejoint, nom), adresse(source.c_str())};
        }
        if (const auto a = lire_avis_appairage(r.identifiant, o, ici())) avis.push_back(*a);
        if (cles)
            if (auto c = lire_charge_appairage(r.identifiant, cles->invite, o, ici())) {
                if (charges_perdues > 0) --charges_perdues;
                else charges.push_back(*c);
            }
        return std::nullopt;
    }
};

// The loop's socket and clock: one batch of datagrams per poll, every send
// recorded and handed to the joining device it is for, whose answers come
// at the next poll; time moves only by the loop's sleeps.
struct Banc {
    // One batch is one poll, and an empty batch still uses one up. With the loop's sleep of 50 ms
    // between polls, 20 batches make one second.
    std::deque<std::vector<Datagramme>> lots;
    std::vector<Datagramme> reponses;
    std::vector<std::pair<AdresseSocket, Octets>> envois;
    std::vector<Rejoint*> rejoints;
    std::optional<Erreur> echec_envoi;
    bool aleatoire_en_panne = false;
    std::chrono::steady_clock::time_point t{};
    std::vector<std::string> evenements;
    std::vector<EtatInvitation> conclusions;

    InvitationAppairage invitation() {
        InvitationAppairage i;
        i.mot_de_passe = lire_numero_liaison("123456");
        i.charge = OctetsSecrets(charge_essai);
        // Answers collected since the last poll come before the new batch, so a name is read ahead
        // of a request placed in the same poll. Several tests count on this order.
        i.voie.recevoir = [this] {
            std::vector<Datagramme> l = std::move(reponses);
            // A vector that was moved from has no guaranteed content, so it is emptied before new
            // answers are added.
            reponses.clear();
            if (!lots.empty()) {
                for (auto& d : lots.front()) l.push_back(std::move(d));
                lots.pop_front();
            }
            return l;
        };
        i.voie.envoyer = [this](const AdresseSocket& vers, std::span<const std::uint8_t> o) {
            // The throw comes before the recording, so a send that fails does not appear in
            // envois.
            if (echec_envoi) throw *echec_envoi;
            envois.emplace_back(vers, Octets(o.begin(), o.end()));
            // A datagram is handed to a device when both its address and the 16 bytes after offset
            // 5 match. The size is checked first so that a short datagram is not read past its
            // end.
            for (Rejoint* j : rejoints)
                if (j->source == vers.texte() && o.size() >= 21 && std::equal(j->r.identifiant.begin(), j->r.identifiant.end(), o.begin() + 5))
                    if (auto d = j->recevoir(envois.back().second)) reponses.push_back(std::move(*d));
        };
        // Sleeping just moves t forward, which lets a run of twenty minutes finish at once.
        i.horloge = {[this] { return t; }, [this](milliseconds d) { t += d; }};
        if (aleatoire_en_panne)
            i.aleatoire = [](std::span<std::uint8_t>) { throw Erreur("Générateur aléatoire du système indisponible."); };
        i.emettre = [this](std::string_view e) { evenements.emplace_back(e); };
        i.conclure = [this](const IssueInvitation& issue) { conclusions.push_back(issue.etat); };
        return i;
    }
    IssueInvitation lancer() { return boucle_appairage(invitation()); }
    void poser(std::vector<Datagramme> lot) { lots.push_back(std::move(lot)); }
    std::size_t envoyes(GenreAppairage genre) const {
        // The kind is the byte at offset 4. Shorter datagrams are passed over.
        return static_cast<std::size_t>(std::count_if(envois.begin(), envois.end(), [&](const auto& e) {
            return e.second.size() >= 5 && e.second[4] == static_cast<std::uint8_t>(genre);
        }));
    }
};

// Works on its own copy, so the model datagram stays intact. The index is not checked and must lie
// within the datagram.
Datagramme modifie(Datagramme d, std::size_t i, std::uint8_t v) {
    d.octets[i] = v;
    return d;
}

// The invitation carries the household key: the loop's copy lives in the
// buffer type that wipes itself, whatever way the loop ends.
TEST(BoucleAppairage, TheInvitationsCopyIsHeldInWipedMemory) {
    EXPECT_TRUE((std::is_same_v<decltype(InvitationAppairage::charge), OctetsSecrets>));
}

// Malformed, foreign and non-local datagrams, and requests whose SPAKE2
// message gives no key: no answer, and the invitation still lets the
// rightful device in after them, as often as there are.
TEST(BoucleAppairage, StrayDatagramsGetNoAnswerAndCostNoAttempt) {
    const Rejoint j("123456", 1);
    // A valid request is 54 bytes: the 21-byte header, the side letter and the 32-byte element.
    // These variants are one byte too short, one too long and cut within the header.
    Datagramme court = j.demande();
    court.octets.pop_back();
    Datagramme long_ = j.demande();
    long_.octets.push_back(0);
    Datagramme entete_court = j.demande();
    entete_court.octets.resize(20);
    Datagramme neutre = j.demande();
    // The element begins at offset 22. A 1 followed by zeros encodes the neutral element, so the
    // datagram has the right form and fails only when the key is computed.
    std::fill(neutre.octets.begin() + 22, neutre.octets.end(), 0);
    neutre.octets[22] = 1;
    IdentifiantAppairage inconnu{};
    inconnu.fill(9);
    const struct {
        const char* quoi;
        Datagramme datagramme;
    } cas[] = {
        {"kind 1 of 53 bytes", court},
        {"kind 1 of 55 bytes", long_},
        {"kind 1 from a public address", j.demande("8.8.8.8:40000")},
        {"kind 1 from a mapped loopback", j.demande("[::ffff:127.0.0.1]:40000")},
        {"header cut short", entete_court},
        {"foreign magic", modifie(j.demande(), 2, 'X')},
        {"version 2", modifie(j.demande(), 3, 2)},
        {"kind 2 of 54 bytes", modifie(j.demande(), 4, 2)},
        {"kind 4", modifie(j.demande(), 4, 4)},
        {"kind 5", modifie(j.demande(), 4, 5)},
        {"kind 1 from the inviting side", modifie(j.demande(), 21, 'B')},
        {"kind 1 with the neutral element", neutre},
        {"kind 3 of an identifier never asked",
         {chiffrer_appairage(Cle32{}, datagramme_appairage(GenreAppairage::nom, inconnu), octets("x")), adresse("127.0.0.1:1")}},
    };
    for (const auto& c : cas) {
        Banc banc;
        // Six of it, each with an identifier of its own, then the rightful device.
        std::vector<Datagramme> six;
        // Offset 5 is the first byte of the identifier. Values 0x40 to 0x45 make six separate
        // exchanges, one more than the five attempts, so strays that each cost one would close the
        // invitation.
        for (std::uint8_t n = 0; n < 6; ++n) six.push_back(modifie(c.datagramme, 5, static_cast<std::uint8_t>(0x40 + n)));
        banc.poser(six);
        // From the same address as the strays, asking every 500 ms.
        Rejoint juste("123456", 2, "127.0.0.1:40001");
        banc.rejoints = {&juste};
        // Forty polls of 50 ms are two seconds, and a request in one poll out of ten is one every
        // 500 ms.
        for (int k = 0; k < 40; ++k) banc.poser(k % 10 == 0 ? std::vector<Datagramme>{juste.demande()} : std::vector<Datagramme>{});
        const IssueInvitation issue = banc.lancer();
        EXPECT_EQ(issue.etat, EtatInvitation::liee) << c.quoi;
        // Every send must go to the rightful device, which shows that the strays got no answer at
        // all.
        for (const auto& envoi : banc.envois) EXPECT_EQ(envoi.first.texte(), "127.0.0.1:40001") << c.quoi;
        EXPECT_EQ(juste.charges, std::vector<Octets>{charge_essai}) << c.quoi;
        EXPECT_EQ(banc.evenements, std::vector<std::string>{"liaison-maj"}) << c.quoi;
    }
}

// A guess of the number is a name sealed under the exchange's key: only
// those that do not open spend one of the five attempts, once each.
TEST(BoucleAppairage, OnlyNamesThatDoNotOpenSpendAttempts) {
    // Seeded joining devices: each case gets fresh ones that send the same requests.
    using Jeu = std::vector<std::unique_ptr<Rejoint>>;
    // Builds six devices, either with a wrong number or with the right one and silent. Each has an
    // address of its own, so the limit on requests from one address does not come into play.
    const auto jeu = [](bool faux_numero) {
        Jeu v;
        for (std::uint8_t g = 1; g <= 6; ++g) {
            v.push_back(std::make_unique<Rejoint>(faux_numero ? "654321" : "123456", static_cast<std::uint8_t>(g + (faux_numero ? 0 : 20)),
                                                  "127.0." + std::to_string(faux_numero ? 1 : 2) + "." + std::to_string(g) + ":40000"));
            v.back()->muet = !faux_numero;
        }
        return v;
    };
    // These two sets only supply the requests written in the table. They are not attached to a
    // socket and receive nothing.
    const Jeu faux = jeu(true), muets = jeu(false);
    const auto demandes = [](const Jeu& v, std::size_t n) {
        std::vector<Datagramme> l;
        for (std::size_t i = 0; i < n; ++i) l.push_back(v[i]->demande());
        return l;
    };
    using A = AvisAppairage;
    // The fifth wrong name gets epuisee in place of numero_incorrect. In the fourth row the first
    // device asks four times and gets four notices but spends one attempt; the three others bring
    // the total to four, so the right number still gets in.
    const struct {
        const char* quoi;
        std::vector<std::vector<Datagramme>> lots;
        EtatInvitation etat;
        std::vector<std::vector<A>> avis;  // per wrong number
    } cas[] = {
        {"six that never send their name", {demandes(muets, 6)}, EtatInvitation::expiree, {}},
        {"five wrong numbers", {demandes(faux, 5)}, EtatInvitation::epuisee,
         {{A::numero_incorrect}, {A::numero_incorrect}, {A::numero_incorrect}, {A::numero_incorrect}, {A::epuisee}}},
        {"four wrong numbers then the right one", {demandes(faux, 4), {}}, EtatInvitation::liee,
         {{A::numero_incorrect}, {A::numero_incorrect}, {A::numero_incorrect}, {A::numero_incorrect}}},
        {"a wrong number asking three times spends one",
         {{faux[0]->demande()}, {faux[0]->demande()}, {faux[0]->demande()}, demandes(faux, 4), {}}, EtatInvitation::liee,
         {{A::numero_incorrect, A::numero_incorrect, A::numero_incorrect, A::numero_incorrect},
          {A::numero_incorrect}, {A::numero_incorrect}, {A::numero_incorrect}}},
        {"after the fifth, the right number is told it closed", {demandes(faux, 5), {}}, EtatInvitation::epuisee,
         {{A::numero_incorrect}, {A::numero_incorrect}, {A::numero_incorrect}, {A::numero_incorrect}, {A::epuisee}}},
    };
    for (const auto& c : cas) {
        // Built from the same seeds as the table's requests, so the replies fit these devices. New
        // ones are needed because a device keeps its keys, notices and payloads from one case to
        // the next.
        const Jeu f = jeu(true), m = jeu(false);
        Rejoint juste("123456", 40, "127.0.0.1:40040");
        Banc banc;
        for (const Jeu* v : {&f, &m})
            for (const auto& j : *v) banc.rejoints.push_back(j.get());
        banc.rejoints.push_back(&juste);
        for (const auto& l : c.lots) banc.poser(l);
        // The rightful device asks in the last batch. The wrong names are answers, which come
        // before the batch, so in the last row the invitation is already closed when this request
        // is read.
        if (c.lots.size() > 1) banc.lots.back().push_back(juste.demande());
        EXPECT_EQ(banc.lancer().etat, c.etat) << c.quoi;
        for (std::size_t i = 0; i < c.avis.size(); ++i) EXPECT_EQ(f[i]->avis, c.avis[i]) << c.quoi << " " << i;
        for (const auto& j : f) EXPECT_TRUE(j->charges.empty()) << c.quoi;
        if (c.etat == EtatInvitation::liee) EXPECT_EQ(juste.charges, std::vector<Octets>{charge_essai}) << c.quoi;
        if (c.etat == EtatInvitation::epuisee && c.lots.size() > 1)
            EXPECT_EQ(juste.avis, std::vector<A>{A::epuisee}) << c.quoi;
        // Six replies and no notice: the exchanges were opened, and a device that stops there
        // spends nothing.
        if (c.etat == EtatInvitation::expiree) {
            EXPECT_EQ(banc.envoyes(GenreAppairage::reponse), 6u) << c.quoi;
            EXPECT_EQ(banc.envoyes(GenreAppairage::avis), 0u) << c.quoi;
        }
        EXPECT_EQ(banc.envoyes(GenreAppairage::charge), c.etat == EtatInvitation::liee ? 1u : 0u) << c.quoi;
        EXPECT_EQ(banc.conclusions, std::vector<EtatInvitation>{c.etat}) << c.quoi;
    }
}

// Two devices with the right number in the middle of the exchange at once:
// the first name read lets that device in, the other is told the
// invitation was used, and so is any later one.
TEST(BoucleAppairage, OneInvitationLetsOneDeviceIn) {
    // Three devices with the right number, at three addresses, with seeds that keep their
    // identifiers apart.
    Rejoint a("123456", 3, "127.0.0.1:40003"), b("123456", 4, "127.0.0.1:40004"), c("123456", 5, "127.0.0.1:40005");
    a.nom = "Tablette de Léa";
    // The first payload is lost on the way, so the device that was let in has to ask again after
    // the invitation has closed.
    a.charges_perdues = 1;
    b.nom = "Portable";
    Banc banc;
    banc.rejoints = {&a, &b, &c};
    // Requests and replies happen in this poll. Both names arrive at the next one in the same
    // order, so a is read first and let in, and b is refused.
    banc.poser({a.demande(), b.demande()});
    banc.poser({});  // both names come here, together
    // c is new and is told the invitation was used. a is known, so it gets a reply again, names
    // itself and receives the payload at the following poll.
    banc.poser({c.demande(), a.demande()});
    banc.poser({});
    const IssueInvitation issue = banc.lancer();
    EXPECT_EQ(issue.etat, EtatInvitation::liee);
    EXPECT_EQ(issue.nom, "Tablette de Léa");
    // The one let in lost its payload, asked and named itself again: the same payload, once more.
    EXPECT_EQ(a.charges, std::vector<Octets>{charge_essai});
    // Two payloads were sent, the lost one and its repeat, both to the same device.
    EXPECT_EQ(banc.envoyes(GenreAppairage::charge), 2u);
    EXPECT_TRUE(b.charges.empty());
    EXPECT_EQ(b.avis, std::vector<AvisAppairage>{AvisAppairage::utilisee});
    EXPECT_FALSE(c.cles) << "a closed invitation starts no exchange";
    EXPECT_EQ(c.avis, std::vector<AvisAppairage>{AvisAppairage::utilisee});
    EXPECT_EQ(banc.evenements, std::vector<std::string>{"liaison-maj"});
    EXPECT_EQ(banc.conclusions, std::vector<EtatInvitation>{EtatInvitation::liee});
}

// A flood of requests: at most 20 exchanges start a second, 5 from one
// address, at most 32 are held (the oldest goes), and the rightful device,
// asking every 500 ms as the joining side does, still gets in.
TEST(BoucleAppairage, RequestsThatGoNoFurtherAreBoundedAndTheRightfulDeviceGetsIn) {
    std::vector<std::unique_ptr<Rejoint>> muets;
    // Sixty silent devices are spread over eight addresses.
    for (int g = 0; g < 60; ++g) {
        muets.push_back(std::make_unique<Rejoint>("123456", static_cast<std::uint8_t>(g + 100),
                                                  "127.0.0." + std::to_string(1 + g % 8) + ":43000"));
        muets.back()->muet = true;
    }
    Banc banc;
    for (auto& m : muets) banc.rejoints.push_back(m.get());
    std::vector<Datagramme> deluge;
    // The first forty come to five for each of the eight addresses, which is within the limit for
    // one address. The overall limit of 20 a second is therefore what cuts them.
    for (std::size_t i = 0; i < 40; ++i) deluge.push_back(muets[i]->demande());
    banc.poser(deluge);
    std::vector<Datagramme> une_adresse;
    for (std::size_t i = 40; i < 60; i += 8) une_adresse.push_back(muets[i]->demande());
    // Nineteen empty polls and the first one make a full second, so the next batch starts with the
    // overall limit renewed.
    for (std::size_t k = 0; k < 19; ++k) banc.poser({});
    for (std::size_t i = 41; i < 60; i += 8) une_adresse.push_back(muets[i]->demande());
    // The three devices taken from index 40 and the three from index 41 are given one common
    // address. That makes six requests where five are allowed, so the sixth gets no reply.
    for (auto& d : une_adresse) d.source = adresse("127.0.0.9:43000");
    banc.poser(une_adresse);
    EXPECT_EQ(banc.lancer().etat, EtatInvitation::expiree);
    EXPECT_EQ(banc.envoyes(GenreAppairage::reponse), 20u + 5u) << "20 in the first second, 5 from one address in the next";

    // 33 exchanges, a second apart: the first one's name is no longer read.
    Banc tenue;
    Rejoint premier("123456", 1, "127.0.0.1:43001");
    premier.muet = true;
    // One request a second stays below both rate limits, so the number of exchanges held is what
    // is tested. The 33rd pushes out the oldest of the 32.
    for (std::size_t i = 0; i < 33; ++i) {
        tenue.poser({i == 0 ? premier.demande() : muets[i]->demande()});
        for (int k = 0; k < 19; ++k) tenue.poser({});
    }
    tenue.rejoints.push_back(&premier);
    for (auto& m : muets) tenue.rejoints.push_back(m.get());
    InvitationAppairage i = tenue.invitation();
    // The loop takes over the invitation, so the replacement function keeps its own copy of the
    // one it wraps.
    auto recevoir = i.voie.recevoir;
    std::size_t sondages = 0;
    i.voie.recevoir = [&, recevoir] {
        // Once the 33rd is answered, the first sends the name it held back.
        if (++sondages == 33 * 20 + 1)
            tenue.reponses.push_back({nom_appairage(premier.r.identifiant, premier.cles->rejoint, "Tard"), adresse("127.0.0.1:43001")});
        return recevoir();
    };
    EXPECT_EQ(boucle_appairage(std::move(i)).etat, EtatInvitation::expiree);
    EXPECT_EQ(tenue.envoyes(GenreAppairage::reponse), 33u);
    // A name for an exchange that is no longer held gets neither the payload nor a notice, so it
    // does not cost an attempt.
    EXPECT_EQ(tenue.envoyes(GenreAppairage::charge) + tenue.envoyes(GenreAppairage::avis), 0u);

    // 200 requests a second from one address for 5 s, the rightful device
    // asking from its own in the middle of them.
    Banc foule;
    Rejoint juste("123456", 2, "127.0.0.2:43002");
    foule.rejoints = {&juste};
    std::uint32_t n = 0;
    for (int poll = 0; poll < 100; ++poll) {
        std::vector<Datagramme> l;
        // Ten requests per 50 ms poll make 200 a second, and a hundred polls last five seconds.
        for (int k = 0; k < 10; ++k, ++n) {
            Datagramme d = muets[0]->demande();
            // The counter overwrites the first four bytes of the identifier, so each request looks
            // like a new exchange and not a repeat.
            std::memcpy(d.octets.data() + 5, &n, sizeof n);
            l.push_back(std::move(d));
        }
        // Asks at polls 5, 15 and so on, in the middle of the flood. The flood comes from one
        // address and is held to five exchanges a second, which leaves room for this device.
        if (poll % 10 == 5) l.push_back(juste.demande());
        foule.poser(std::move(l));
    }
    EXPECT_EQ(foule.lancer().etat, EtatInvitation::liee);
    EXPECT_EQ(juste.charges, std::vector<Octets>{charge_essai});
}

TEST(BoucleAppairage, TheJoiningNameEndsTheRunLinked) {
    // Eighty "é" are 160 bytes. The name is cut to 64 characters, hence the 128 bytes expected,
    // and the cut does not split a character.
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
        {"invalid UTF-8", "Salon\xff", "Salon\uFFFD"},
    };
    for (const auto& c : cas) {
        Rejoint j("123456", 3);
        j.nom = c.nom;
        Banc banc;
        banc.rejoints = {&j};
        banc.poser({j.demande()});
        const auto debut = banc.t;
        const IssueInvitation issue = banc.lancer();
        EXPECT_EQ(issue.etat, EtatInvitation::liee) << c.quoi;
        EXPECT_EQ(issue.nom, c.attendu) << c.quoi;
        EXPECT_EQ(j.charges, std::vector<Octets>{charge_essai}) << c.quoi;
        // Closed, it answers for as long again as it lasted, then lets its socket go.
        EXPECT_EQ(banc.t - debut, milliseconds(1'200'000)) << c.quoi;
    }

    // A name from another address than the request's is not read.
    Rejoint j("123456", 6);
    j.muet = true;
    Banc banc;
    banc.rejoints = {&j};
    banc.poser({j.demande()});
    banc.poser({});
    InvitationAppairage i = banc.invitation();
    auto recevoir = i.voie.recevoir;
    int sondages = 0;
    // At the second poll the reply has been sent and the keys exist. The name is correctly sealed
    // and carries the right identifier, so the different source port is the only reason to ignore
    // it.
    i.voie.recevoir = [&, recevoir] {
        if (++sondages == 2) banc.reponses.push_back({nom_appairage(j.r.identifiant, j.cles->rejoint, "Ailleurs"), adresse("127.0.0.1:49999")});
        return recevoir();
    };
    EXPECT_EQ(boucle_appairage(std::move(i)).etat, EtatInvitation::expiree);
    EXPECT_EQ(banc.envoyes(GenreAppairage::avis) + banc.envoyes(GenreAppairage::charge), 0u);
}

// Past its time, a request is told the invitation expired; once stopped,
// the run ends at once.
TEST(BoucleAppairage, AClosedInvitationSaysWhyUntilStoppedOrTwiceItsTime) {
    Rejoint j("123456", 7);
    Banc banc;
    banc.rejoints = {&j};
    InvitationAppairage i = banc.invitation();
    auto recevoir = i.voie.recevoir;
    i.voie.recevoir = [&, recevoir] {
        // This moment is after the end of the invitation at 600'000 ms and before the end of the
        // run. Time moves in steps of 50 ms from zero, so it is hit exactly once.
        if (banc.t == std::chrono::steady_clock::time_point(milliseconds(700'000))) banc.reponses.push_back(j.demande());
        return recevoir();
    };
    EXPECT_EQ(boucle_appairage(std::move(i)).etat, EtatInvitation::expiree);
    EXPECT_EQ(banc.t, std::chrono::steady_clock::time_point(milliseconds(1'200'000)));
    EXPECT_EQ(j.avis, std::vector<AvisAppairage>{AvisAppairage::expiree});
    EXPECT_EQ(banc.conclusions, std::vector<EtatInvitation>{EtatInvitation::expiree});
}

TEST(BoucleAppairage, FailuresEndTheRunInError) {
    const Rejoint j("123456", 4);
    Banc envoi;
    envoi.poser({j.demande()});
    // The error is thrown when the loop sends its first reply. The message must keep the context
    // put in front of the system's own text.
    envoi.echec_envoi = erreur_systeme(ENETUNREACH).avec_contexte("envoi Wi-Fi vers 127.0.0.1:40000");
    IssueInvitation issue = envoi.lancer();
    EXPECT_EQ(issue.etat, EtatInvitation::erreur);
    EXPECT_EQ(issue.message, envoi.echec_envoi->texte(Langue::francais));
    // Searching backwards from position 0 tests for a prefix. What follows it is the system's
    // wording, which can differ between machines.
    EXPECT_EQ(issue.message.rfind("envoi Wi-Fi vers 127.0.0.1:40000: ", 0), 0u) << issue.message;
    EXPECT_EQ(envoi.t, std::chrono::steady_clock::time_point{}) << "an error ends the run at once";

    Banc source;
    source.poser({j.demande()});
    // The request is valid, but a reply needs a random scalar. Without one the run must end before
    // anything is sent.
    source.aleatoire_en_panne = true;
    issue = source.lancer();
    EXPECT_EQ(issue.etat, EtatInvitation::erreur);
    EXPECT_EQ(issue.message, "Générateur aléatoire du système indisponible.");
    EXPECT_TRUE(source.envois.empty());
}

TEST(BoucleAppairage, TheOutcomeIsStoredOnlyWhileItsStopFlagIsTheCurrentOne) {
    Rejoint j("123456", 5);
    auto etat = std::make_shared<EtatLiaison>();

    // Stopped: "expiree", stored under its own flag.
    Banc arretee;
    InvitationAppairage i = arretee.invitation();
    // Makes this run's flag the current one in the shared state, which is the condition for its
    // outcome to be stored there.
    etat->arret = i.arret;
    i.etat = etat;
    int sondages = 0;
    auto recevoir = i.voie.recevoir;
    i.voie.recevoir = [&, recevoir, drapeau = i.arret] {
        // Raised during the third poll. Three polls with a 50 ms sleep after each give the 150 ms
        // checked below, so the stop takes effect without waiting for the twenty minutes.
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
    remplacee.rejoints = {&j};
    remplacee.poser({j.demande()});
    InvitationAppairage k = remplacee.invitation();
    k.etat = etat;
    EXPECT_EQ(boucle_appairage(std::move(k)).etat, EtatInvitation::liee);
    // The stored outcome keeps its initial state while change is still set, so whoever watches the
    // state learns of an event but does not mistake an old invitation's success for the current
    // one's.
    EXPECT_EQ(etat->issue.etat, EtatInvitation::attente);
    EXPECT_TRUE(etat->change);
    EXPECT_EQ(remplacee.evenements, std::vector<std::string>{"liaison-maj"});
}

// ---- whole pairings over UDP ----

// The inviting loop on `socket` on a thread of its own, with a real clock.
struct InvitationEnCours {
    std::shared_ptr<EtatLiaison> etat = std::make_shared<EtatLiaison>();
    // Atomic because the loop's thread adds to it while the test's thread reads it.
    std::atomic<int> evenements{0};
    std::thread fil;

    InvitationEnCours(Socket socket, std::string_view numero, milliseconds duree) {
        InvitationAppairage i;
        i.voie = voie_udp(std::move(socket));
        i.mot_de_passe = lire_numero_liaison(numero);
        i.charge = OctetsSecrets(charge_essai);
        i.duree = duree;
        i.etat = etat;
        // The flag is put in the shared state before the thread starts. The outcome is stored
        // under it, and the destructor needs it to stop the run.
        etat->arret = i.arret;
        i.emettre = [this](std::string_view e) { evenements += e == "liaison-maj"; };
        i.conclure = [this](const IssueInvitation& fin) { conclue.set_value(fin); };
        // The thread starts in the constructor's body, when all members exist, including the
        // promise declared further down that the loop will fulfil. The lambda is mutable so that
        // the invitation can be moved out of it.
        fil = std::thread([i = std::move(i)]() mutable { boucle_appairage(std::move(i)); });
    }
    // The outcome; the run goes on giving notices until stopped.
    const IssueInvitation& attendre() {
        // A promise gives out its future once, so the outcome is kept and later calls return the
        // stored one.
        if (!issue) issue = conclue.get_future().get();
        return *issue;
    }
    std::promise<IssueInvitation> conclue;
    std::optional<IssueInvitation> issue;
    // The loop goes on after its outcome and uses members of this object. It is told to stop
    // before the join, which would otherwise last until the run ended by itself.
    ~InvitationEnCours() {
        if (fil.joinable()) {
            etat->arret->store(true);
            fil.join();
        }
    }
};

TEST(AppairagePython, ThePackageJoinsOurInvitation) {
    exiger_python_spake2();
    // Port 0 lets the system choose. The port is read before the socket is moved into the
    // invitation.
    Socket s = ouvrir_port_udp(adresse("127.0.0.1:0"));
    const std::uint16_t port = adresse_liee(s.fd()).port();
    InvitationEnCours invitation(std::move(s), "070707", milliseconds(30'000));

    // A wrong number is told so, and the right one then comes in.
    auto faux = parametres_pair("070708");
    faux["port"] = port;
    faux["nom"] = "Intrus";
    // Notice 1 says the number is wrong. The invitation stays open, so the right number can still
    // follow.
    EXPECT_EQ(pair_python("rejoindre", faux).value("avis", 0), 1);
    auto p = parametres_pair("070707");
    p["port"] = port;
    p["nom"] = "Téléphone de Léa";
    const auto lui = pair_python("rejoindre", p);
    EXPECT_EQ(lui.value("charge", ""), hex(charge_essai));

    const IssueInvitation& issue = invitation.attendre();
    EXPECT_EQ(issue.etat, EtatInvitation::liee);
    EXPECT_EQ(issue.nom, "Téléphone de Léa");
    EXPECT_EQ(invitation.etat->issue.nom, "Téléphone de Léa");
    // The wrong number emitted nothing: the one event is for the link.
    EXPECT_EQ(invitation.evenements, 1);
    // The same number again: the invitation was used.
    EXPECT_EQ(pair_python("rejoindre", p).value("avis", 0), 2);
}

// Our joining steps against an inviting side on `vers`: kind 1 sent, and
// for up to 10 s, the name to whoever answers kind 2, until a payload of
// kind 4 (or the older kind 2 that seals it) opens.
std::optional<Octets> rejoindre(int fd, const AdresseSocket& vers, std::string_view numero, std::string_view nom) {
    RejointAppairage r;
    // The first 16 random bytes become the identifier. The secret scalar is drawn separately,
    // because the identifier travels in clear.
    const auto graine = octets_aleatoires();
    std::copy_n(graine.begin(), r.identifiant.size(), r.identifiant.begin());
    r.spake2 = demarrer_appairage_rejoint(lire_numero_liaison(numero), octets_aleatoires());
    envoyer_datagramme(fd, vers, demande_appairage(r));
    std::optional<ClesAppairage> cles;
    // A thousand turns with a 10 ms pause give the ten seconds. The request is not repeated, which
    // is enough on local links.
    for (int i = 0; i < 1000; ++i) {
        for (const Datagramme& d : recevoir_datagramme(fd)) {
            if (auto c = lire_echange_appairage(r, d.octets, d.source)) {
                cles = c;
                // The name goes to the address that replied, not to vers, which is the broadcast
                // address in the last pairing test.
                envoyer_datagramme(fd, d.source, nom_appairage(r.identifiant, c->rejoint, nom));
            } else if (auto reponse = lire_reponse_appairage(r, d.octets, d.source)) {
                envoyer_datagramme(fd, d.source, nom_appairage(r.identifiant, reponse->cle_rejoint, nom));
                // In the older form the payload is already in the reply, so sending the name is
                // the last step and there is nothing more to wait for.
                return std::move(reponse->charge);
            } else if (cles) {
                // Reached only with keys from an earlier reply, since the payload is sealed under
                // the inviting side's key.
                if (auto charge = lire_charge_appairage(r.identifiant, cles->invite, d.octets, d.source)) return charge;
            }
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return std::nullopt;
}

// The package's inviting side, as this program's now and as older devices'.
TEST(AppairagePython, WeJoinThePackagesInvitation) {
    exiger_python_spake2();
    for (const bool ancien : {false, true}) {
        auto p = parametres_pair("314159");
        p["charge"] = hex(octets("charge venue d'ailleurs"));
        p["ancien"] = ancien;
        // Runs alongside the test because its output is needed in two parts: the port before
        // joining, and the name it read afterwards.
        Lancement lui(commande_pair("inviter", p));
        // The script prints its port on the first line, so by then it can be reached. A missing
        // port reads as 0 and stops the test.
        const auto port = nlohmann::json::parse(lui.ligne()).value("port", 0);
        ASSERT_NE(port, 0);

        Socket s = ouvrir_port_udp(adresse("127.0.0.1:0"));
        const auto charge = rejoindre(s.fd(), adresse("127.0.0.1:0").avec_port(static_cast<std::uint16_t>(port)), "314159",
                                      "Ordinateur du salon");
        EXPECT_EQ(charge, octets("charge venue d'ailleurs")) << ancien;
        const auto fin = nlohmann::json::parse(lui.ligne());
        EXPECT_EQ(fin.value("nom", ""), "Ordinateur du salon") << ancien;
        // Waits for the script to end and checks that it did so without an error.
        EXPECT_EQ(lui.fin(), 0);
    }
}

// A second network namespace beside the test's own, held by a sleeping
// process of ours, with the other end of a veth pair: 10.77.0.1 here,
// 10.77.0.2 there, each side's default route on its end.
class EspaceVoisin {
public:
    EspaceVoisin() {
        // The output of sleep is redirected so that it does not hold the pipe open and delay the
        // result for two minutes. The shell prints the process id, and the 120 seconds limit how
        // long the namespace lasts if the destructor does not run.
        const auto s = test::lancer("unshare -n sleep 120 >/dev/null 2>&1 & echo $!");
        pid_ = s.texte.substr(0, s.texte.find('\n'));
        const std::string ici = fs::read_symlink("/proc/self/ns/net");
        // The process starts out in our namespace and gets its own a moment later. Going on too
        // early would leave both ends of the pair on the same side, so its link is compared with
        // ours for up to two seconds.
        for (int i = 0; i < 200 && fs::read_symlink("/proc/" + pid_ + "/ns/net", erreur_) == ici; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        // The steps are chained, so one failure leaves pret_ false. The default routes are needed
        // because the system refuses to send to the broadcast address when no route covers it.
        pret_ = std::system(("ip link add tva type veth peer name tvb && ip link set tvb netns " + pid_ +
                             " && ip addr add 10.77.0.1/24 dev tva && ip link set tva up && ip route add default dev tva && " +
                             prefixe() + "sh -c 'ip link set lo up && ip addr add 10.77.0.2/24 dev tvb && " +
                             "ip link set tvb up && ip route add default dev tvb'")
                                .c_str()) == 0;
    }
    // Ending the process ends the namespace it held, and the veth pair goes with it.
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
        // The script runs in the other namespace while the invitation runs in this one, so its
        // broadcast has to cross the veth pair to be heard.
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
    // Reading the port first ensures the script is listening before our single request is
    // broadcast.
    ASSERT_EQ(nlohmann::json::parse(lui.ligne()).value("port", 0), port_liaison);
    // Our own port is chosen by the system. The invitation answers whatever address the request
    // came from, so it need not be known in advance.
    Socket s = ouvrir_port_udp(adresse("0.0.0.0:0"));
    EXPECT_EQ(rejoindre(s.fd(), adresse("255.255.255.255").avec_port(port_liaison), "135790", "Cadre photo"), charge_essai);
    EXPECT_EQ(nlohmann::json::parse(lui.ligne()).value("nom", ""), "Cadre photo");
    EXPECT_EQ(lui.fin(), 0);
}

// ---- tarvik-radio ----

test::Sortie radio(const std::string& arguments) {
    // Error output is thrown away, so the comparisons below cover standard output alone.
    return test::lancer(test::guillemets(test::programme_radio()) + " " + arguments + " 2>/dev/null");
}

TEST(OutilAppairage, NumbersAndAnInvitationTheyJoin) {
    // The tool prints the password bytes as a JSON string in hexadecimal, and drops the spaces
    // typed around and within the number.
    EXPECT_EQ(radio("numero-liaison ' 01 23 45 '").texte, "\"" + hex(octets("liaison012345")) + "\"\n");
    const auto refus = radio("numero-liaison 12345");
    EXPECT_EQ(refus.code, 1);
    EXPECT_EQ(refus.texte, "Le numéro de liaison compte 6 chiffres.\n");
    EXPECT_TRUE(std::regex_match(radio("tirer-numero").texte, std::regex("\"[0-9]{6}\"\n")));

    // Port 0 asks for any free port, and the pattern requires the real one to be printed, not 0.
    // An invitation that expires is a normal outcome, hence exit code 0.
    const auto expiree = radio("inviter 0 123456 00 --delai-ms 200");
    EXPECT_EQ(expiree.code, 0);
    EXPECT_TRUE(std::regex_match(expiree.texte, std::regex("\\{\"port\":[1-9][0-9]*\\}\n\\{\"etat\":\"expiree\"\\}\n")))
        << expiree.texte;

    exiger_python_spake2();
    // The number is typed with a space here while the script uses it without one, and both must
    // lead to the same password.
    Lancement outil(test::guillemets(test::programme_radio()) + " inviter 0 '987 654' " + hex(charge_essai) +
                    " --delai-ms 30000");
    const auto port = nlohmann::json::parse(outil.ligne()).value("port", 0);
    ASSERT_NE(port, 0);
    auto p = parametres_pair("987654");
    p["port"] = port;
    p["nom"] = "Montre";
    EXPECT_EQ(pair_python("rejoindre", p).value("charge", ""), hex(charge_essai));
    // This line follows the port on the same output, so it is read after the script has joined.
    // The tool must then end by itself with code 0.
    EXPECT_EQ(outil.ligne(), "{\"etat\":\"liee\",\"nom\":\"Montre\"}");
    EXPECT_EQ(outil.fin(), 0);
}

}  // namespace
}  // namespace tarvik::radio::reseau

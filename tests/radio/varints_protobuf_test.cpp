// Our varints and zigzag varints against python3-protobuf's encoding of
// uint64, sint64 and int64 fields (the message class is built at run time,
// so no .proto compiler is needed).
#include "radio/primitives.h"

#include "tests/kit/outils_externes.h"

#include "tests/radio/meshtastic/faux_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

namespace tarvik::radio {
namespace {

// An argument is tried on the three fields and printed for those whose range holds it. The message
// has one field set, so its first byte is the tag and the rest is the bare varint. The fields are
// proto2 optional ones, which are written once set even when the value is 0; without that, 0 would
// give no bytes to compare.
constexpr const char* script_protobuf = R"PY(
import sys
from google.protobuf import descriptor_pb2, descriptor_pool, message_factory

champs = descriptor_pb2.FieldDescriptorProto
fichier = descriptor_pb2.FileDescriptorProto(name="varints.proto", package="essai", syntax="proto2")
message = fichier.message_type.add(name="Varints")
for numero, (nom, genre) in enumerate([("u", champs.TYPE_UINT64), ("s", champs.TYPE_SINT64),
                                       ("i", champs.TYPE_INT64)], start=1):
    message.field.add(name=nom, number=numero, type=genre, label=champs.LABEL_OPTIONAL)
pool = descriptor_pool.DescriptorPool()
pool.Add(fichier)
descripteur = pool.FindMessageTypeByName("essai.Varints")
try:
    Varints = message_factory.GetMessageClass(descripteur)
except AttributeError:
    Varints = message_factory.MessageFactory(pool).GetPrototype(descripteur)
for argument in sys.argv[1:]:
    v = int(argument)
    for numero, (champ, bas, haut) in enumerate([("u", 0, 2**64 - 1), ("s", -2**63, 2**63 - 1),
                                                 ("i", -2**63, 2**63 - 1)], start=1):
        if bas <= v <= haut:
            m = Varints()
            setattr(m, champ, v)
            octets = m.SerializeToString()
            assert octets[0] == numero << 3  # the field's tag, wire type 0
            print(champ, v, octets[1:].hex())
)PY";

std::string hex(const Octets& o) { return essai::en_hex(o); }

TEST(VarintsProtobuf, Uint64Sint64AndInt64FieldsGiveOurBytes) {
    const std::string valeurs = "0 1 -1 2147483648 -9223372036854775808 18446744073709551615";
    // The script goes in on standard input, named by the dash, so the values after it become its
    // arguments. The quotes around FIN keep the shell from expanding anything in the script.
    const test::Sortie sortie = test::lancer(test::programme_python() + " - " + valeurs + " <<'FIN'\n" +
                                             script_protobuf + "FIN\n");
    ASSERT_EQ(sortie.code, 0) << "python3-protobuf missing? run scripts/installer";
    std::istringstream lignes(sortie.texte);
    std::string champ, valeur, attendu;
    // The loop compares just the lines it gets, so an empty or short output would pass unseen
    // without these counts.
    int comptes[3] = {0, 0, 0};
    while (lignes >> champ >> valeur >> attendu) {
        Octets nos;
        if (champ == "u") {
            const std::uint64_t u = std::stoull(valeur);
            ecrire_varint(nos, u);
            LecteurOctets lecteur(nos);
            EXPECT_EQ(lire_varint(lecteur), u);
            ++comptes[0];
        } else if (champ == "s") {
            const std::int64_t s = std::stoll(valeur);
            // Zigzag puts the sign in the lowest bit: 0, -1, 1 become 0, 1, 2, so -1 takes one
            // byte here and ten as an int64.
            ecrire_zigzag(nos, s);
            LecteurOctets lecteur(nos);
            EXPECT_EQ(lire_zigzag(lecteur), s);
            ++comptes[1];
        } else {
            // int64 is the varint of the two's complement: ten bytes when negative.
            const std::int64_t i = std::stoll(valeur);
            ecrire_varint(nos, static_cast<std::uint64_t>(i));
            ++comptes[2];
        }
        // Compared after the branches, as they all leave their bytes in nos. For -1 as an int64
        // that is nine ff and then 01.
        EXPECT_EQ(hex(nos), attendu) << champ << " " << valeur;
    }
    // 0, 1, 2^31 and 2^64 − 1 unsigned; the five others signed.
    EXPECT_EQ(comptes[0], 4);
    EXPECT_EQ(comptes[1], 5);
    EXPECT_EQ(comptes[2], 5);
}

}  // namespace
}  // namespace tarvik::radio

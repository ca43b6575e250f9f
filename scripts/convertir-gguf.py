#!/usr/bin/env python3
# Converts the two model-hub models the assistant runs (a llama chat model
# and a BERT sentence-embedding model with a sentencepiece vocabulary) from
# their safetensors files into GGUF, with the llama.cpp tree's own gguf-py.
# llama.cpp's converter imports torch, several gigabytes of wheels for what
# numpy does here: the tensor names come from gguf-py's own table, the
# attention rows are reordered as that converter does for llama, and the
# vocabularies are written as it writes them.
#
#   convertir-gguf.py <llama.cpp source> <model folder> <out.gguf> <name>
# Needs numpy and sentencepiece (a virtual environment's).
import json
import os
import sys
from pathlib import Path

import numpy as np

source, dossier, sortie, nom_modele = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3]), sys.argv[4]
sys.path.insert(0, str(source / "gguf-py"))
import gguf  # noqa: E402

config = json.loads((dossier / "config.json").read_text())
architecture = config["architectures"][0]


def tenseurs():
    """Yields (name, float32 array) from model.safetensors, read by hand:
    numpy has no bfloat16, which the chat model's weights are."""
    brut = np.memmap(dossier / "model.safetensors", dtype=np.uint8, mode="r")
    n = int.from_bytes(bytes(brut[:8]), "little")
    entete = json.loads(bytes(brut[8:8 + n]))
    base = 8 + n
    for nom, info in entete.items():
        if nom == "__metadata__" or nom.endswith("position_ids"):
            continue
        debut, fin = info["data_offsets"]
        octets = np.asarray(brut[base + debut:base + fin])
        if info["dtype"] == "BF16":
            valeurs = (octets.view(np.uint16).astype(np.uint32) << 16).view(np.float32)
        elif info["dtype"] == "F16":
            valeurs = octets.view(np.float16).astype(np.float32)
        elif info["dtype"] == "F32":
            valeurs = octets.view(np.float32)
        else:
            raise SystemExit(f"convertir-gguf: type {info['dtype']} of {nom} not handled")
        yield nom, valeurs.reshape(info["shape"])


def ajouter(w, nom_gguf, donnees, qualite):
    if donnees.ndim == 1 or nom_gguf.endswith(("position_embd.weight", "token_types.weight")):
        w.add_tensor(nom_gguf, donnees.astype(np.float32))
    elif qualite == "q8_0" and donnees.shape[-1] % 32 == 0:
        q = gguf.quants.quantize(donnees.astype(np.float32), gguf.GGMLQuantizationType.Q8_0)
        w.add_tensor(nom_gguf, q, raw_shape=q.shape, raw_dtype=gguf.GGMLQuantizationType.Q8_0)
    else:
        w.add_tensor(nom_gguf, donnees.astype(np.float16))


def noms(arch, n_blocs):
    table = gguf.get_tensor_name_map(arch, n_blocs)

    def nom(hf):
        trouve = table.get_name(hf, try_suffixes=(".weight", ".bias"))
        if trouve is None:
            raise SystemExit(f"convertir-gguf: no GGUF name for {hf}")
        return trouve
    return nom


def permuter(w, n_tetes):
    return w.reshape(n_tetes, 2, w.shape[0] // n_tetes // 2, *w.shape[1:]).swapaxes(1, 2).reshape(w.shape)


def ecrivain(arch):
    """A writer with what both architectures state first, in the same order."""
    w = gguf.GGUFWriter(sortie, gguf.MODEL_ARCH_NAMES[arch])
    w.add_name(nom_modele)
    w.add_context_length(config["max_position_embeddings"])
    w.add_embedding_length(config["hidden_size"])
    w.add_block_count(config["num_hidden_layers"])
    w.add_feed_forward_length(config["intermediate_size"])
    w.add_head_count(config["num_attention_heads"])
    return w


def llama():
    arch = gguf.MODEL_ARCH.LLAMA
    w = ecrivain(arch)
    n_tetes, n_kv = config["num_attention_heads"], config.get("num_key_value_heads", config["num_attention_heads"])
    n_blocs = config["num_hidden_layers"]
    w.add_head_count_kv(n_kv)
    w.add_rope_dimension_count(config["hidden_size"] // n_tetes)
    w.add_rope_freq_base(float(config.get("rope_theta", 10000.0)))
    w.add_layer_norm_rms_eps(config["rms_norm_eps"])
    w.add_vocab_size(config["vocab_size"])
    w.add_file_type(gguf.LlamaFileType.MOSTLY_Q8_0)

    tok = json.loads((dossier / "tokenizer.json").read_text())
    vocab = tok["model"]["vocab"]
    ajoutes = {a["id"]: a for a in tok.get("added_tokens", [])}
    taille = max(config["vocab_size"], max(vocab.values()) + 1, max(ajoutes, default=-1) + 1)
    jetons = [f"[PAD{i}]" for i in range(taille)]
    types = [gguf.TokenType.UNUSED] * taille
    for texte, i in vocab.items():
        jetons[i], types[i] = texte, gguf.TokenType.NORMAL
    for i, a in ajoutes.items():
        jetons[i] = a["content"]
        types[i] = gguf.TokenType.CONTROL if a.get("special") else gguf.TokenType.USER_DEFINED
    w.add_tokenizer_model("gpt2")
    # The pre-tokenizer llama.cpp's converter names for this family's hash.
    w.add_tokenizer_pre("smollm")
    w.add_token_list(jetons)
    w.add_token_types(types)
    gguf.SpecialVocab(dossier, load_merges=True, n_vocab=taille).add_to_gguf(w)

    nom = noms(arch, n_blocs)
    for hf, t in tenseurs():
        if hf.endswith("q_proj.weight"):
            t = permuter(t, n_tetes)
        elif hf.endswith("k_proj.weight"):
            t = permuter(t, n_kv)
        if hf == "lm_head.weight" and config.get("tie_word_embeddings"):
            continue
        ajouter(w, nom(hf), t, "q8_0")
    ecrire(w)


def bert():
    arch = gguf.MODEL_ARCH.BERT
    w = ecrivain(arch)
    n_blocs = config["num_hidden_layers"]
    w.add_layer_norm_eps(config["layer_norm_eps"])
    w.add_causal_attention(False)
    w.add_file_type(gguf.LlamaFileType.MOSTLY_F16)
    regroupement = json.loads((dossier / "1_Pooling" / "config.json").read_text())
    if not regroupement.get("pooling_mode_mean_tokens"):
        raise SystemExit("convertir-gguf: only mean pooling is handled")
    w.add_pooling_type(gguf.PoolingType.MEAN)
    vocabulaire_sentencepiece(w)

    nom = noms(arch, n_blocs)
    for hf, t in tenseurs():
        if hf.startswith("bert."):
            hf = hf[5:]
        if hf in ("embeddings.position_ids", "pooler.dense.weight", "pooler.dense.bias"):
            continue
        ajouter(w, nom(hf), t, "f16")
    ecrire(w)


def vocabulaire_sentencepiece(w):
    """The XLM-RoBERTa vocabulary: sentencepiece's pieces shifted as the
    Hugging Face tokenizer shifts them, written as a unigram ("t5") one."""
    os.environ["PROTOCOL_BUFFERS_PYTHON_IMPLEMENTATION"] = "python"
    from sentencepiece import SentencePieceProcessor
    from sentencepiece import sentencepiece_model_pb2 as modele

    chemin = dossier / "sentencepiece.bpe.model"
    proto = modele.ModelProto()
    proto.ParseFromString(chemin.read_bytes())
    if proto.trainer_spec.model_type != 1:
        raise SystemExit("convertir-gguf: the sentencepiece model is not a unigram one")
    sp = SentencePieceProcessor()
    sp.LoadFromFile(str(chemin))
    taille = max(config["vocab_size"], sp.vocab_size())
    jetons = [f"[PAD{i}]".encode() for i in range(taille)]
    scores = [-10000.0] * taille
    types = [gguf.TokenType.UNUSED] * taille
    for i in range(sp.vocab_size()):
        t = gguf.TokenType.NORMAL
        if sp.IsUnknown(i):
            t = gguf.TokenType.UNKNOWN
        elif sp.IsControl(i):
            t = gguf.TokenType.CONTROL
        elif sp.IsUnused(i):
            t = gguf.TokenType.UNUSED
        elif sp.IsByte(i):
            t = gguf.TokenType.BYTE
        jetons[i], scores[i], types[i] = sp.IdToPiece(i).encode(), sp.GetScore(i), t
    C, U = gguf.TokenType.CONTROL, gguf.TokenType.UNKNOWN
    jetons = [b"<s>", b"<pad>", b"</s>", b"<unk>"] + jetons[3:-1]
    scores = [0.0] * 4 + scores[3:-1]
    types = [C, C, C, U] + types[3:-1]
    w.add_tokenizer_model("t5")
    w.add_tokenizer_pre("default")
    w.add_token_list(jetons)
    w.add_token_scores(scores)
    w.add_token_types(types)
    w.add_add_space_prefix(proto.normalizer_spec.add_dummy_prefix)
    w.add_token_type_count(config.get("type_vocab_size", 1))
    w.add_remove_extra_whitespaces(proto.normalizer_spec.remove_extra_whitespaces)
    if proto.normalizer_spec.precompiled_charsmap:
        w.add_precompiled_charsmap(proto.normalizer_spec.precompiled_charsmap)
    gguf.SpecialVocab(dossier, n_vocab=len(jetons)).add_to_gguf(w)


def ecrire(w):
    w.write_header_to_file()
    w.write_kv_data_to_file()
    w.write_tensors_to_file()
    w.close()


if architecture == "LlamaForCausalLM":
    llama()
elif architecture == "BertModel":
    bert()
else:
    raise SystemExit(f"convertir-gguf: architecture {architecture} not handled")

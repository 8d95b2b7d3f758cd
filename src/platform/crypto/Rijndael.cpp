/*
 * Implements the Rijndael block cipher with CBC chaining and PKCS#7 padding on top. The
 * constructor expands the key once into round keys; the block functions then only read these and
 * the shared substitution boxes, so one cipher object can serve many blocks. CbcEncrypt and
 * CbcDecrypt take the block size from the cipher, and their initialisation vector must have that
 * length. Rejected lengths and bad padding end in CryptoError.
 */
#include "platform/crypto/Rijndael.h"

#include <algorithm>
#include <cstring>

namespace platform::crypto {
namespace {

// Doubling in GF(2^8): when the top bit falls out, the result is reduced with 0x1B, so 0x80
// becomes 0x1B.
uint8_t Times2(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

uint8_t Multiply(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        a = Times2(a);
        b >>= 1;
    }
    return product;
}

// The boxes are computed from their definition (inverse in GF(2^8), then the affine map), so no
// table can hold a typing error.
struct Boxes {
    std::array<uint8_t, 256> sbox{};
    std::array<uint8_t, 256> inverse{};
    Boxes() {
        for (int x = 0; x < 256; ++x) {
            uint8_t inv = 0;
            for (int y = 1; x && y < 256; ++y)
                if (Multiply(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1) inv = static_cast<uint8_t>(y);
            uint8_t s = inv;
            // Each term is inv rotated left by r bits. For inv = 1 the terms combine to 0x1F, and
            // the constant below makes it 0x7C.
            for (int r = 1; r <= 4; ++r) s ^= static_cast<uint8_t>((inv << r) | (inv >> (8 - r)));
            s ^= 0x63;
            sbox[x] = s;
            inverse[s] = static_cast<uint8_t>(x);
        }
    }
};

const Boxes& B() {
    static const Boxes boxes;
    return boxes;
}

// Row shifts by block width: 4 and 6 words shift 0,1,2,3; 8 words shift 0,1,3,4.
std::array<std::size_t, 4> Shifts(std::size_t nb) {
    if (nb == 8) return {0, 1, 3, 4};
    return {0, 1, 2, 3};
}

bool ValidLength(std::size_t bytes) { return bytes == 16 || bytes == 24 || bytes == 32; }

}  // namespace

Rijndael::Rijndael(std::span<const uint8_t> key, std::size_t blockBytes) {
    if (!ValidLength(key.size()) || !ValidLength(blockBytes))
        throw CryptoError("Rijndael takes keys and blocks of 16, 24 or 32 bytes");
    const auto& boxes = B();
    nb_ = blockBytes / 4;
    std::size_t nk = key.size() / 4;
    // The longer of block and key sets the rounds: 4 words in both give 10, and 8 words in either
    // give 14.
    rounds_ = std::max(nb_, nk) + 6;
    std::size_t words = nb_ * (rounds_ + 1);
    roundKeys_.assign(words * 4, 0);
    std::memcpy(roundKeys_.data(), key.data(), key.size());
    uint8_t rcon = 1;
    for (std::size_t i = nk; i < words; ++i) {
        uint8_t t[4];
        std::memcpy(t, &roundKeys_[(i - 1) * 4], 4);
        // The first word of each key-length group is rotated, substituted and mixed with rcon. The
        // old t[0] is saved because it is overwritten before t[3] needs it.
        if (i % nk == 0) {
            uint8_t first = t[0];
            t[0] = static_cast<uint8_t>(boxes.sbox[t[1]] ^ rcon);
            t[1] = boxes.sbox[t[2]];
            t[2] = boxes.sbox[t[3]];
            t[3] = boxes.sbox[first];
            rcon = Times2(rcon);
        } else if (nk > 6 && i % nk == 4) {
            // Keys of 8 words get an extra substitution halfway through each group.
            for (auto& b : t) b = boxes.sbox[b];
        }
        for (int j = 0; j < 4; ++j) roundKeys_[i * 4 + j] = static_cast<uint8_t>(roundKeys_[(i - nk) * 4 + j] ^ t[j]);
    }
}

// The state is kept as the block's bytes: byte 4c + r is row r of column c.
void Rijndael::EncryptBlock(const uint8_t* in, uint8_t* out) const {
    const auto& boxes = B();
    const std::size_t n = nb_ * 4;
    const auto shifts = Shifts(nb_);
    uint8_t s[32], t[32];
    for (std::size_t i = 0; i < n; ++i) s[i] = in[i] ^ roundKeys_[i];
    for (std::size_t round = 1; round <= rounds_; ++round) {
        // Byte substitution and row shift share one pass, reading s and writing t so that no
        // source byte is overwritten early. In a 4-word block, row 1 of column 3 comes from column
        // 0.
        for (std::size_t c = 0; c < nb_; ++c)
            for (std::size_t r = 0; r < 4; ++r) t[4 * c + r] = boxes.sbox[s[4 * ((c + shifts[r]) % nb_) + r]];
        // The last round skips column mixing; DecryptBlock matches this by not unmixing after
        // round key 0.
        if (round != rounds_) {
            for (std::size_t c = 0; c < nb_; ++c) {
                uint8_t* col = &t[4 * c];
                uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
                uint8_t all = a0 ^ a1 ^ a2 ^ a3;
                // In the field this equals 2*a0 ^ 3*a1 ^ a2 ^ a3, with one doubling per output
                // byte.
                col[0] = static_cast<uint8_t>(a0 ^ all ^ Times2(a0 ^ a1));
                col[1] = static_cast<uint8_t>(a1 ^ all ^ Times2(a1 ^ a2));
                col[2] = static_cast<uint8_t>(a2 ^ all ^ Times2(a2 ^ a3));
                col[3] = static_cast<uint8_t>(a3 ^ all ^ Times2(a3 ^ a0));
            }
        }
        const uint8_t* k = &roundKeys_[round * n];
        for (std::size_t i = 0; i < n; ++i) s[i] = t[i] ^ k[i];
    }
    std::memcpy(out, s, n);
}

void Rijndael::DecryptBlock(const uint8_t* in, uint8_t* out) const {
    const auto& boxes = B();
    const std::size_t n = nb_ * 4;
    const auto shifts = Shifts(nb_);
    uint8_t s[32], t[32];
    for (std::size_t i = 0; i < n; ++i) s[i] = in[i] ^ roundKeys_[rounds_ * n + i];
    // The decrement sits in the test, so the body sees rounds_ - 1 down to 0 and the unsigned
    // counter does not wrap inside it.
    for (std::size_t round = rounds_; round-- > 0;) {
        for (std::size_t c = 0; c < nb_; ++c)
            for (std::size_t r = 0; r < 4; ++r) t[4 * ((c + shifts[r]) % nb_) + r] = boxes.inverse[s[4 * c + r]];
        const uint8_t* k = &roundKeys_[round * n];
        // The round key is removed before the columns are unmixed, the reverse of encryption's
        // order, so both directions use the same round keys.
        for (std::size_t i = 0; i < n; ++i) t[i] ^= k[i];
        if (round != 0) {
            for (std::size_t c = 0; c < nb_; ++c) {
                uint8_t* col = &t[4 * c];
                uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
                col[0] = Multiply(a0, 14) ^ Multiply(a1, 11) ^ Multiply(a2, 13) ^ Multiply(a3, 9);
                col[1] = Multiply(a0, 9) ^ Multiply(a1, 14) ^ Multiply(a2, 11) ^ Multiply(a3, 13);
                col[2] = Multiply(a0, 13) ^ Multiply(a1, 9) ^ Multiply(a2, 14) ^ Multiply(a3, 11);
                col[3] = Multiply(a0, 11) ^ Multiply(a1, 13) ^ Multiply(a2, 9) ^ Multiply(a3, 14);
            }
        }
        std::memcpy(s, t, n);
    }
    std::memcpy(out, s, n);
}

std::vector<uint8_t> CbcEncrypt(const Rijndael& cipher, std::span<const uint8_t> iv, std::span<const uint8_t> plain) {
    const std::size_t n = cipher.blockBytes();
    if (iv.size() != n) throw CryptoError("the initialisation vector does not match the block size");
    // Padding is always added: a whole number of blocks gains a full block, and 20 bytes with
    // 16-byte blocks gain 12 bytes of value 12.
    std::size_t pad = n - plain.size() % n;
    std::vector<uint8_t> out(plain.begin(), plain.end());
    out.insert(out.end(), pad, static_cast<uint8_t>(pad));
    uint8_t chain[32];
    std::memcpy(chain, iv.data(), n);
    for (std::size_t off = 0; off < out.size(); off += n) {
        for (std::size_t i = 0; i < n; ++i) out[off + i] ^= chain[i];
        // EncryptBlock works on its own copy of the state, so input and output may be the same
        // block.
        cipher.EncryptBlock(&out[off], &out[off]);
        std::memcpy(chain, &out[off], n);
    }
    return out;
}

std::vector<uint8_t> CbcDecrypt(const Rijndael& cipher, std::span<const uint8_t> iv, std::span<const uint8_t> data) {
    const std::size_t n = cipher.blockBytes();
    if (iv.size() != n) throw CryptoError("the initialisation vector does not match the block size");
    if (data.empty() || data.size() % n) throw CryptoError("the cipher text is not a whole number of blocks");
    std::vector<uint8_t> out(data.size());
    const uint8_t* chain = iv.data();
    for (std::size_t off = 0; off < data.size(); off += n) {
        cipher.DecryptBlock(&data[off], &out[off]);
        for (std::size_t i = 0; i < n; ++i) out[off + i] ^= chain[i];
        chain = &data[off];
    }
    // The last byte gives the pad length; it must be 1 to n, and that many trailing bytes must all
    // hold the same value.
    uint8_t pad = out.back();
    bool bad = pad == 0 || pad > n;
    for (std::size_t i = 0; !bad && i < pad; ++i) bad = out[out.size() - 1 - i] != pad;
    if (bad) throw CryptoError("Padding is invalid and cannot be removed.");
    out.resize(out.size() - pad);
    return out;
}

}  // namespace platform::crypto

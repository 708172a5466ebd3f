/*
 * Turns a parsed JSON body into a Transaction, one field at a time, through small helpers that
 * throw Rejected at the first problem. Each helper takes a `where` prefix, so the message gives
 * the full path, such as "input 3: previousOutpoint.index must be an integer from 0 to
 * 4294967295". Only shape, sizes and fixed values are checked here; whether the coins exist and
 * the signatures hold is left to Ledger::submit.
 */
#include "submit_body.h"

#include <limits>

namespace talvo::devnet {
namespace {

using nlohmann::json;

// Returns a reference into `obj`, so the parsed body must outlive it. A key holding null counts as
// present and is left to the caller's type check.
const json& field(const json& obj, const char* name, const std::string& where) {
  if (!obj.is_object() || !obj.contains(name)) throw Rejected(where + name + " is missing");
  return obj.at(name);
}

// Refuses 5.0 and "5", and also digits beyond 64 bits, which the JSON parser turns into a float.
// The limit is compared at full width, so callers can then narrow the result without loss.
std::uint64_t exact_uint(const json& obj, const char* name, const std::string& where,
                         std::uint64_t max = std::numeric_limits<std::uint64_t>::max()) {
  const json& v = field(obj, name, where);
  // Parsed text gives unsigned numbers; JSON built in code may hold non-negative signed ones.
  const bool natural = v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
  if (!natural || v.get<std::uint64_t>() > max)
    throw Rejected(where + name + " must be an integer from 0 to " + std::to_string(max));
  return v.get<std::uint64_t>();
}

// Returns the wanted value so that a caller can check and assign in one expression.
std::uint64_t fixed_uint(const json& obj, const char* name, const std::string& where, std::uint64_t want) {
  if (exact_uint(obj, name, where) != want)
    throw Rejected(where + name + " must be " + std::to_string(want));
  return want;
}

Bytes hex_field(const json& obj, const char* name, const std::string& where, std::size_t bytes) {
  const json& v = field(obj, name, where);
  // A value that isn't a string takes the same path as bad hex. The size counts decoded bytes, so
  // 34 bytes means 68 hex digits.
  auto decoded = v.is_string() ? from_hex(v.get<std::string>()) : std::nullopt;
  if (!decoded || decoded->size() != bytes)
    throw Rejected(where + name + " must be " + std::to_string(bytes) + " bytes of hex");
  return *decoded;
}

const json& array_field(const json& obj, const char* name, const std::string& where) {
  const json& v = field(obj, name, where);
  if (!v.is_array()) throw Rejected(where + name + " must be an array");
  return v;
}

}  // namespace

// Keys that are not asked for, such as a gas field, are ignored, and the matching members keep
// their defaults. Empty input and output arrays pass here.
Transaction parse_submit_body(const json& body) {
  const json& allow_orphan = field(body, "allowOrphan", "");
  // Compares as JSON, so only a literal false is accepted; 0 and null are refused.
  if (allow_orphan != false) throw Rejected("allowOrphan must be false");
  const json& t = field(body, "transaction", "");
  const std::string top = "transaction.";

  Transaction tx;
  tx.version = static_cast<std::uint16_t>(fixed_uint(t, "version", top, 0));
  tx.lock_time = fixed_uint(t, "lockTime", top, 0);
  // Checked but not copied: tx.subnetwork_id keeps its initial value, and that is what the hashes
  // use.
  Bytes subnetwork = hex_field(t, "subnetworkId", top, 20);
  if (subnetwork != Bytes(20, 0)) throw Rejected("transaction.subnetworkId must be the native subnetwork");

  const json& inputs = array_field(t, "inputs", top);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string where = "input " + std::to_string(i) + ": ";
    const json& prev = field(inputs[i], "previousOutpoint", where);
    TxInput in;
    // The size check to exactly 32 bytes is what keeps the copy below within the id.
    Bytes id = hex_field(prev, "transactionId", where + "previousOutpoint.", 32);
    std::copy(id.begin(), id.end(), in.previous.transaction_id.begin());
    in.previous.index = static_cast<std::uint32_t>(
        exact_uint(prev, "index", where + "previousOutpoint.", std::numeric_limits<std::uint32_t>::max()));
    // 66 bytes is the length signature_script() produces: a push byte, a 64-byte signature and the
    // hash type. Only the length is checked here.
    in.signature_script = hex_field(inputs[i], "signatureScript", where, 66);
    in.sequence = exact_uint(inputs[i], "sequence", where);
    in.sig_op_count = static_cast<std::uint8_t>(fixed_uint(inputs[i], "sigOpCount", where, 1));
    tx.inputs.push_back(std::move(in));
  }

  const json& outputs = array_field(t, "outputs", top);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string where = "output " + std::to_string(i) + ": ";
    const json& spk = field(outputs[i], "scriptPublicKey", where);
    TxOutput out;
    out.value = exact_uint(outputs[i], "amount", where);
    out.script_version = static_cast<std::uint16_t>(fixed_uint(spk, "version", where + "scriptPublicKey.", 0));
    // 34 bytes is the length of a p2pk_script(): a push byte, a 32-byte key and the closing
    // opcode.
    out.script = hex_field(spk, "scriptPublicKey", where + "scriptPublicKey.", 34);
    tx.outputs.push_back(std::move(out));
  }
  return tx;
}

}  // namespace talvo::devnet

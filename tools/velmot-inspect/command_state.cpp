/*
 * Passes a state file through the decoder and the encoder, which shows what survives a round trip.
 * Output is written only after both have succeeded, so a failure leaves standard output empty. A
 * wrong argument count exits with 2, other failures with 1.
 */
#include "command.h"
#include "storage/app_data_json.h"

VELMOT_INSPECT_COMMAND(state, "state FILE", "decode a state file (- for standard input) and write it back encoded") {
  if (args.size() != 1) {
    velmot::inspect::write_stderr_line("usage: velmot-inspect state FILE");
    return 2;
  }
  std::string bytes;
  std::string error;
  if (!velmot::inspect::read_input(args[0], bytes, error)) {
    velmot::inspect::write_stderr_line(error);
    return 1;
  }
  const velmot::Result<velmot::storage::AppData> data = velmot::storage::decode_app_data(bytes);
  if (!data) {
    velmot::inspect::write_stderr_line(data.error().text);
    return 1;
  }
  const velmot::Result<std::string> encoded = velmot::storage::encode_app_data(*data);
  if (!encoded) {
    velmot::inspect::write_stderr_line(encoded.error().text);
    return 1;
  }
  velmot::inspect::write_stdout(*encoded);
  return 0;
}

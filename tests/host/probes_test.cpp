/*
 * Checks the small measurements taken of the machine and the node: peers counted in a client's
 * output, IPv4 text parsed, free disk space, and the addresses of this computer on its network.
 * The parsers are tested on plain strings, the network calls on the real interfaces with a chosen
 * probe target. The peer count runs shell scripts in place of the client, under the app's time
 * limit.
 */
#include "commands/probes.h"

#include <gtest/gtest.h>

#include <set>

#include "ipv4.h"
#include "test_support.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;

TEST(PeerCount, CountsTheQuotedAddressMember) {
  EXPECT_EQ(count_peer_markers(""), 0u);
  EXPECT_EQ(count_peer_markers("address address: 1"), 0u);
  EXPECT_EQ(count_peer_markers(R"([{"address":"a"},{"address": "b"},{ "address" :"c"}])"), 3u);
  // Two markers with no colon still count as two: the quoted word is what is counted, and the
  // output is not parsed as JSON.
  EXPECT_EQ(count_peer_markers(R"("address""address")"), 2u);
  EXPECT_EQ(count_peer_markers("error: connection refused"), 0u);
}

TEST(DottedIpv4, FourPlainNumbersUpTo255) {
  for (auto good : {"203.0.113.7", "0.0.0.0", "255.255.255.255", "10.0.0.1"}) EXPECT_TRUE(is_dotted_ipv4(good)) << good;
  // A leading zero, as in 010, is refused, and so is white space anywhere, even a final newline.
  for (auto bad : {"", "203.0.113.7\n", " 1.2.3.4", "010.1.2.3", "256.1.1.1", "1.2.3", "1.2.3.4.5", "1..2.3",
                   "2001:db8::1", "1.2.3.4a", "1.2.3.", "1 .2.3.4", "1234.1.1.1", "<html>"})
    EXPECT_FALSE(is_dotted_ipv4(bad)) << bad;
}

TEST(Ipv4Endpoint, DottedAddressAndPort) {
  auto endpoint = parse_ipv4_endpoint("192.0.2.1:80");
  ASSERT_TRUE(endpoint);
  // 192, 0, 2 and 1 are C0, 00, 02 and 01 in hex, with the first number in the highest byte.
  EXPECT_EQ(endpoint->address, 0xC0000201u);
  EXPECT_EQ(endpoint->port, 80);
  for (auto bad : {"192.0.2.1", "192.0.2.1:", "192.0.2.1:65536", "192.0.2.1:8a", "host:80", ":80", "1.2.3:80"})
    EXPECT_FALSE(parse_ipv4_endpoint(bad)) << bad;
}

TEST(DiskFree, MeasuresTheDataDirectoryFileSystem) {
  test::TempDir dir;
  auto app = test::app_in(dir.path);
  EXPECT_GT(disk_free_gb(app), 0.0);
  app.data_dir.reset();  // falls back to the working directory
  EXPECT_GT(disk_free_gb(app), 0.0);
}

TEST(LanIp, FallsBackToLoopbackWhenNoRouteIsFound) {
  test::TempDir dir;
  auto app = test::app_in(dir.path);
  app.route_probe_target = "not an address";
  EXPECT_EQ(lan_ip(app), "127.0.0.1");
  // This target parses, unlike the one before, but the route to loopback itself starts from
  // loopback, so the answer is the same.
  app.route_probe_target = "127.0.0.1:80";
  EXPECT_EQ(lan_ip(app), "127.0.0.1");
}

// What rigs on the local network could be pointed at: dotted IPv4 only, never a loopback address, no
// repeats, and among them the address that the outgoing route uses.
TEST(LanAddresses, UpInterfacesWithoutLoopbackOrRepeats) {
  auto addresses = lan_addresses();
  std::set<std::string> seen;
  for (const auto& address : addresses) {
    EXPECT_TRUE(is_dotted_ipv4(address)) << address;
    EXPECT_FALSE(address.starts_with("127.")) << address;
    EXPECT_TRUE(seen.insert(address).second) << address << " twice";
  }
  test::TempDir dir;
  auto app = test::app_in(dir.path);
  app.route_probe_target = "192.0.2.1:80";  // a documentation address: nothing is sent
  auto routed = lan_ip(app);
  // A machine with no route answers loopback, which the list leaves out by rule, so only a real
  // address is looked for.
  if (routed != "127.0.0.1") {
    EXPECT_TRUE(seen.contains(routed)) << routed << " missing";
  }
}

#ifndef _WIN32  // script tools; the Windows suite runs its own talvoctl
TEST(NodePeers, RunsTalvoctlAndCountsItsPeers) {
  test::TempDir dir;
  auto app = test::app_in(dir.path);
  EXPECT_EQ(node_peers(app), 0u) << "missing talvoctl";

  // The script fails unless it gets exactly these arguments. It prints three markers on standard
  // output and one on standard error; counting both streams would give 4.
  test::write_script(app.tool_dir.value(), "talvoctl",
                     R"([ "$*" = "-s 127.0.0.1:22110 GetConnectedPeerInfo" ] || exit 1
echo '[{"address":"a"},{"address":"b"},'
echo '{"address":"c"}]'
echo '"address" on stderr' >&2)");
  EXPECT_EQ(node_peers(app), 3u);
}

TEST(NodePeers, AnswersZeroAndEndsAClientThatOutrunsTheLimit) {
  test::TempDir dir;
  auto app = test::app_in(dir.path);
  app.limits.peer_count = 300ms;
  auto pid_file = dir.path / "pid";
  // The exec keeps the shell's process id, so the id in the file is that of the sleeper. The
  // marker is printed before the limit passes, so an answer of 0 means partial output is not
  // counted.
  test::write_script(app.tool_dir.value(), "talvoctl",
                     "echo $$ > '" + pid_file.string() + "'\necho '\"address\"'\nexec sleep 30");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(node_peers(app), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  auto pid = std::stoi(test::read_file(pid_file));
  // Signal 0 only asks whether the process exists. A zombie still does, so this also needs the
  // client to have been reaped.
  EXPECT_NE(::kill(pid, 0), 0) << "the client still runs";
}

TEST(NodePeers, WaitsForAClientThatClosesItsOutputEarly) {
  test::TempDir dir;
  auto app = test::app_in(dir.path);
  // The script closes its output and lives on for 0.2 seconds, so the end of the output comes
  // before the end of the process; the marker must still count.
  test::write_script(app.tool_dir.value(), "talvoctl", "echo '\"address\"'\nexec >&-\nsleep 0.2");
  EXPECT_EQ(node_peers(app), 1u);
}
#endif

}  // namespace
}  // namespace talvo

// settings.h -- the network's advertised numbers and addresses, shown by the banner and the
// closing text.
#pragma once

// Dial-up numbers: two digits, a hyphen, two digits, a hyphen, six digits.
inline constexpr char board_phone_1[] = "31-70-362718";
inline constexpr char board_phone_2[] = "31-10-484052";

// The network's zone number, three decimal digits.
inline constexpr char network_zone[] = "247";

// Node addresses of the two headquarters boards: zone, colon, net, slash, node.
inline constexpr char board_node_1[] = "247:12/1";
inline constexpr char board_node_2[] = "247:12/2";

static_assert(sizeof board_phone_1 == 13 && sizeof board_phone_2 == 13);
static_assert(sizeof network_zone == 4);
static_assert(sizeof board_node_1 == 9 && sizeof board_node_2 == 9);

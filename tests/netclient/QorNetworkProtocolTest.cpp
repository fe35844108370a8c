// QorNetworkProtocolTest

// RichViewSetupTest

// RichViewTest

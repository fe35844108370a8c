// RichTextStylesTest

// RichViewRoutinesTest

// ComponentStreamTest
